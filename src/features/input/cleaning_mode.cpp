#include "features/input/cleaning_mode.h"

#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "features/input/monotonic_clock.h"
#include "features/input/views/cleaning_overlay.h"
#include "platform/keyboard_lock.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcCleaning, "ch.tarnwick.quellix.cleaning")

namespace {

/// The keyboard comes back by itself this long after the deadline, should
/// the program hang.
constexpr std::chrono::milliseconds watchdogSlack{2000};

} // namespace

CleaningMode& CleaningMode::shared()
{
    static auto* instance = new CleaningMode(Prefs::shared(), KeyboardLock::create(), monotonicSeconds, true);
    return *instance;
}

CleaningMode::CleaningMode(Prefs& prefs, std::unique_ptr<KeyboardLock> keyboard, Clock clock, bool showPanels)
    : m_prefs(prefs), m_keyboard(std::move(keyboard)), m_clock(std::move(clock)), m_showPanels(showPanels)
{
    connect(m_keyboard.get(), &KeyboardLock::keyPressed, this, &CleaningMode::keyPressed);
    connect(m_keyboard.get(), &KeyboardLock::expired, this, &CleaningMode::stop);
}

CleaningMode::~CleaningMode()
{
    stop();
}

QString CleaningMode::moduleOffText()
{
    return QStringLiteral("Zum Sperren der Tastatur zuerst den Reinigungsmodus einschalten.");
}

QString CleaningMode::alreadyActiveText()
{
    return QStringLiteral("Die Tastatur ist schon gesperrt.");
}

QString CleaningMode::grabFailedText()
{
    return QStringLiteral("Eingabesicherung konnte nicht gestartet werden.");
}

void CleaningMode::start()
{
    if (m_active) {
        setMessage(alreadyActiveText());
        return;
    }
    if (!m_prefs.modules().contains(Module::cleaning)) {
        setMessage(moduleOffText());
        return;
    }
    const auto limit = std::chrono::milliseconds(qint64(CleaningLock::duration * 1000)) + watchdogSlack;
    if (!m_keyboard->grab(limit)) {
        setMessage(grabFailedText());
        return;
    }
    m_escapes.clear();
    setActive(true);
    setDeadline(m_clock() + CleaningLock::duration);
    if (m_showPanels) {
        const auto screens = QGuiApplication::screens();
        for (QScreen* screen : screens) {
            auto* panel = new CleaningOverlay(
                [this] { return secondsLeft(); }, [this] { stop(); });
            panel->cover(screen);
            m_panels.append(panel);
        }
    }
    m_timer = RepeatingTimer::every(1.0, this, [this] { tick(); });
    setMessage(QString());
}

void CleaningMode::stop()
{
    setActive(false);
    setDeadline(std::nullopt);
    // stop() may run inside the timer's own tick.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_escapes.clear();
    const auto panels = std::exchange(m_panels, {});
    for (const QPointer<CleaningOverlay>& panel : panels) {
        if (panel) {
            panel->close();
            panel->deleteLater();
        }
    }
    m_keyboard->release();
}

int CleaningMode::secondsLeft() const
{
    return CleaningLock::secondsLeft(m_deadline, m_clock());
}

QList<CleaningOverlay*> CleaningMode::panels() const
{
    QList<CleaningOverlay*> out;
    for (const QPointer<CleaningOverlay>& p : m_panels) {
        if (p)
            out.append(p);
    }
    return out;
}

void CleaningMode::keyPressed(bool escape, bool repeat)
{
    // Every key is swallowed by the grab; only first Escape presses count.
    if (!m_active || !escape || repeat) {
        qCDebug(lcCleaning) << "key under the lock:" << (escape ? "Escape held" : "swallowed");
        return;
    }
    const bool third = m_escapes.press(m_clock());
    qCDebug(lcCleaning) << "key under the lock:" << (third ? "third Escape, the lock ends" : "Escape counted");
    if (third)
        stop();
}

void CleaningMode::tick()
{
    if (m_deadline && *m_deadline <= m_clock()) {
        stop();
        return;
    }
    for (CleaningOverlay* panel : panels())
        panel->refresh();
}

void CleaningMode::setActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    Q_EMIT activeChanged();
}

void CleaningMode::setDeadline(std::optional<double> deadline)
{
    if (m_deadline == deadline)
        return;
    m_deadline = deadline;
    Q_EMIT deadlineChanged();
}

void CleaningMode::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
