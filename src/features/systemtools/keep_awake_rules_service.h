#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class IdleInhibitor;
class QTimer;
class RunningApps;
class SystemToolPreferences;

/// Keeps the computer from going idle while one of the user's rules applies:
/// a manual timer, mains power, an external display, or a chosen
/// application running. It holds at most one inhibitor of its own and gives
/// it up as soon as no rule applies; others' inhibitors are never touched.
/// Evaluates every 5 s while running and after every change of the rules.
/// Main thread only; the program uses shared().
class KeepAwakeRulesService final : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalSeconds = 5;

    struct Sources {
        SystemToolPreferences& prefs;
        IdleInhibitor& inhibitor;
        RunningApps& apps;
        std::function<bool()> onPower;
        std::function<bool()> externalDisplay;
        std::function<QDateTime()> now;
    };
    static KeepAwakeRulesService& shared();
    explicit KeepAwakeRulesService(Sources sources, QObject* parent = nullptr);
    ~KeepAwakeRulesService() override;

    void start();
    void stop();
    /// Evaluates the rules now and takes or gives up the inhibitor.
    void refresh();

    bool running() const { return m_running; }
    /// The inhibitor is held.
    bool active() const { return m_active; }
    std::optional<QDateTime> manualUntil() const { return m_manualUntil; }
    /// Does not evaluate; the caller follows with refresh().
    void setManualUntil(const std::optional<QDateTime>& until);
    QString reason() const { return m_reason; }
    std::optional<QString> error() const { return m_error; }

    /// The inhibitor's name as the desktop lists it.
    static QString inhibitorName();
    /// Whether a screen other than a built-in panel is connected.
    static bool externalDisplayConnected();

Q_SIGNALS:
    void runningChanged();
    void activeChanged();
    void manualUntilChanged();
    void reasonChanged();
    void errorChanged();

private:
    void setReason(const QString& reason);
    void setError(const std::optional<QString>& error);
    void setActive(bool active);

    Sources m_sources;
    bool m_running = false;
    bool m_active = false;
    std::optional<QDateTime> m_manualUntil;
    QString m_reason = QStringLiteral("Keine aktive Regel");
    std::optional<QString> m_error;
    QPointer<QTimer> m_timer;
};

QUELLIX_EXPORT_END
