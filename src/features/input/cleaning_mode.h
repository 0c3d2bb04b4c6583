#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/input/rules/cleaning_lock.h"

QUELLIX_EXPORT_BEGIN

class KeyboardLock;
class Prefs;
class QTimer;
class CleaningOverlay;

/// The keyboard-cleaning lock: for a minute the keyboard belongs to nobody,
/// every monitor shows a black panel with a countdown, and the mouse keeps
/// working. Three Escape presses within 2 s, the panel's button, the end of
/// the minute or switching the module off end it. Nothing of it is stored.
/// Main thread only.
class CleaningMode final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// Seconds of a monotonic clock.
    using Clock = std::function<double()>;

    static CleaningMode& shared();
    /// A lock of its own (tests): its settings, keyboard, clock, and whether
    /// it shows its panels on the screens.
    CleaningMode(Prefs& prefs, std::unique_ptr<KeyboardLock> keyboard, Clock clock, bool showPanels);
    ~CleaningMode() override;

    /// Starts the lock when the module is on and the keyboard can be taken;
    /// otherwise only `message` says why not.
    void start();
    /// Ends the lock; harmless when it is off. Leaves `message` alone.
    void stop();

    bool active() const { return m_active; }
    /// When the lock ends by itself (the clock's seconds); nothing when off.
    std::optional<double> deadline() const { return m_deadline; }
    /// The last failure to start; empty after a successful start.
    QString message() const { return m_message; }
    /// Whole seconds left, for the countdown.
    int secondsLeft() const;
    /// The black panels while on, one per monitor at the start.
    QList<CleaningOverlay*> panels() const;

    /// The module is off: nothing else stands in the way on Linux, where no
    /// permission guards the keyboard.
    static QString moduleOffText();
    /// A lock is on already.
    static QString alreadyActiveText();
    static QString grabFailedText();

Q_SIGNALS:
    void activeChanged();
    void deadlineChanged();
    void messageChanged();

private:
    void setActive(bool on);
    void setDeadline(std::optional<double> deadline);
    void setMessage(const QString& message);
    void keyPressed(bool escape, bool repeat);
    void tick();

    Prefs& m_prefs;
    std::unique_ptr<KeyboardLock> m_keyboard;
    Clock m_clock;
    bool m_showPanels;
    bool m_active = false;
    std::optional<double> m_deadline;
    QString m_message;
    QList<QPointer<CleaningOverlay>> m_panels;
    QTimer* m_timer = nullptr;
    CleaningLock::Escapes m_escapes;
};

QUELLIX_EXPORT_END
