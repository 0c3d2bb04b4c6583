#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Keeps the session from going idle while held: the desktop portal's
/// Inhibit, else the ScreenSaver interface, else a logind "idle" lock.
/// Never a "sleep" lock: a closed lid, a manual suspend and a critical
/// battery still win. Each instance holds at most one inhibitor at any
/// moment, also while requests are in flight; the desktop drops it when the
/// process ends. Main thread only.
class IdleInhibitor : public QObject {
    Q_OBJECT
public:
    /// `system` lets the screen blank and only keeps the computer from going
    /// idle; `display` keeps the screen on as well.
    enum class Kind { system, display };

    /// The freedesktop backend; `reason` is what the desktop lists.
    static std::unique_ptr<IdleInhibitor> create(const QString& reason);

    explicit IdleInhibitor(QObject* parent = nullptr) : QObject(parent) {}

    /// Asks for an inhibitor of this kind, replacing one of the other kind.
    /// heldChanged or failed follows once the desktop has answered.
    virtual void hold(Kind kind) = 0;
    /// Gives the inhibitor up (also one still being asked for).
    virtual void release() = 0;
    /// An inhibitor is held now.
    virtual bool held() const = 0;
    /// The kind of the held inhibitor.
    virtual Kind heldKind() const = 0;
    /// Whether any route to an inhibitor exists here.
    virtual bool available() const = 0;

Q_SIGNALS:
    void heldChanged(bool held);
    /// No service granted an inhibitor; `reason` names the last refusal.
    void failed(const QString& reason);
};

QUELLIX_EXPORT_END
