#pragma once

#include "kit/export.h"

#include "platform/idle_inhibitor.h"

#include <QDBusUnixFileDescriptor>
#include <QList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The inhibitor over D-Bus. One request is in flight at a time; a grant
/// that arrives after release() (or for a kind no longer wanted) is given
/// back at once, so the desktop never lists two of ours.
class DBusIdleInhibitor final : public IdleInhibitor {
    Q_OBJECT
public:
    explicit DBusIdleInhibitor(QString reason, QObject* parent = nullptr);
    ~DBusIdleInhibitor() override;

    void hold(Kind kind) override;
    void release() override;
    bool held() const override { return m_held.has_value(); }
    Kind heldKind() const override { return m_held ? m_held->kind : m_wantKind; }
    bool available() const override;

    /// The ways to an inhibitor, tried in order for a kind.
    enum class Route { portal, screenSaver, logind };
    static QList<Route> routes(Kind kind);

private:
    struct Grant {
        Route route = Route::logind;
        Kind kind = Kind::system;
        QString portalHandle;
        uint cookie = 0;
        QDBusUnixFileDescriptor fd;
    };

    void watchServices() const;
    bool lookForService() const;

    void settle();
    void ask(QList<Route> routes, QString lastError);
    void granted(Grant grant);
    void giveBack(Grant& grant);

    QString m_reason;
    bool m_want = false;
    Kind m_wantKind = Kind::system;
    bool m_pending = false;
    std::optional<Grant> m_held;
    /// available()'s last answer, kept until a service behind it comes or goes.
    mutable std::optional<bool> m_available;
    mutable std::optional<bool> m_logindActivatable;
    mutable bool m_watching = false;
};

QUELLIX_EXPORT_END
