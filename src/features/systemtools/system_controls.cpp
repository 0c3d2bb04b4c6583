#include "features/systemtools/system_controls.h"

#include "platform/desktop_settings.h"
#include "platform/idle_inhibitor.h"
#include "ui/confirm_dialog.h"

#include <QApplication>
#include <QPointer>

namespace {

bool confirmEmptyTrash()
{
    return ConfirmDialog::askDestructive(
        nullptr, QStringLiteral("Quellix"), QStringLiteral("Papierkorb leeren?"),
        QStringLiteral("Die Objekte im Papierkorb werden endgültig gelöscht. Das lässt sich nicht widerrufen."),
        QStringLiteral("Papierkorb leeren"));
}

} // namespace

SystemControls& SystemControls::shared()
{
    static IdleInhibitor* inhibitor = IdleInhibitor::create(inhibitorName()).release();
    static auto* controls =
        new SystemControls(Sources{DesktopSettings::shared(), SystemSwitches::shared(), *inhibitor, &confirmEmptyTrash});
    return *controls;
}

QString SystemControls::inhibitorName() { return QStringLiteral("Quellix hält den Computer wach"); }

QString SystemControls::lockFailedText() { return QStringLiteral("Bildschirm liess sich nicht sperren."); }

SystemControls::SystemControls(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    m_darkMode = m_sources.desktop.darkMode();
    // Dark mode follows the desktop as it announces changes.
    connect(&m_sources.desktop, &DesktopSettings::darkModeChanged, this, [this] {
        if (m_darkMode != m_sources.desktop.darkMode()) {
            m_darkMode = m_sources.desktop.darkMode();
            Q_EMIT darkModeChanged();
        }
    });
    connect(&m_sources.inhibitor, &IdleInhibitor::heldChanged, this, [this](bool held) {
        // Held after all: an older failure to hold no longer applies.
        if (held)
            dropKeepAwakeFailure();
        if (m_keepAwake == held)
            return;
        m_keepAwake = held;
        Q_EMIT keepAwakeChanged();
    });
    connect(&m_sources.inhibitor, &IdleInhibitor::failed, this, [this](const QString& why) {
        // Asked for by a focus session or the tray as often as by the tile:
        // the text names the switch it is about and why it failed.
        QString text = QStringLiteral("«Wach»: Der Computer liess sich nicht wach halten");
        if (!why.isEmpty())
            text += QStringLiteral(" (") + why + QLatin1Char(')');
        m_keepAwakeFailure = text + QLatin1Char('.');
        setMessage(m_keepAwakeFailure);
    });
    connect(&m_sources.switches, &SystemSwitches::capabilitiesChanged, this, &SystemControls::capabilitiesChanged);
    refresh();
}

SystemControls::~SystemControls() = default;

void SystemControls::setMessage(const std::optional<QString>& message)
{
    setMessage(message, true);
}

void SystemControls::setMessage(const std::optional<QString>& message, bool warns)
{
    if (m_message == message && m_messageWarns == warns)
        return;
    m_message = message;
    m_messageWarns = warns;
    Q_EMIT messageChanged();
}

void SystemControls::dismissMessage() { setMessage(std::nullopt); }

void SystemControls::dropKeepAwakeFailure()
{
    if (!m_keepAwakeFailure.isEmpty() && m_message == m_keepAwakeFailure)
        setMessage(std::nullopt);
    m_keepAwakeFailure.clear();
}

bool SystemControls::canSetDarkMode() const { return m_sources.desktop.canSwitch(); }
bool SystemControls::canHideDesktopIcons() const { return m_sources.switches.canSwitch(SystemSwitches::Switch::desktopIcons); }
bool SystemControls::canShowHiddenFiles() const { return m_sources.switches.canSwitch(SystemSwitches::Switch::hiddenFiles); }
bool SystemControls::canToggleFocus() const { return m_sources.switches.canSwitch(SystemSwitches::Switch::doNotDisturb); }
bool SystemControls::canEmptyTrash() const { return m_sources.switches.canRun(SystemSwitches::Action::emptyTrash); }
bool SystemControls::canSleep() const { return m_sources.switches.canRun(SystemSwitches::Action::suspend); }
bool SystemControls::canDisplaySleep() const { return m_sources.switches.canRun(SystemSwitches::Action::displayOff); }
bool SystemControls::canLock() const { return m_sources.switches.canRun(SystemSwitches::Action::lock); }

bool SystemControls::canKeepAwake() const
{
    return m_sources.inhibitor.available();
}

SystemControls::Flag SystemControls::flag(SystemSwitches::Switch which) const
{
    using S = SystemSwitches::Switch;
    switch (which) {
    case S::hiddenFiles:
        return {&SystemControls::m_hiddenFilesShown, &SystemControls::hiddenFilesShownChanged,
                QStringLiteral("Die versteckten Dateien liessen sich nicht umschalten.")};
    case S::desktopIcons:
        return {&SystemControls::m_desktopIconsHidden, &SystemControls::desktopIconsHiddenChanged,
                QStringLiteral("Die Desktop-Symbole liessen sich nicht umschalten.")};
    case S::doNotDisturb:
        return {&SystemControls::m_doNotDisturb, &SystemControls::doNotDisturbChanged,
                QStringLiteral("«Nicht stören» liess sich nicht umschalten.")};
    }
    return {};
}

void SystemControls::assign(SystemSwitches::Switch which, bool value)
{
    const Flag f = flag(which);
    if (this->*f.field == value)
        return;
    this->*f.field = value;
    Q_EMIT(this->*f.signal)();
}

void SystemControls::refresh(std::function<void()> done)
{
    if (done)
        m_refreshDone << std::move(done);
    if (m_pendingReads > 0)
        return;
    if (m_darkMode != m_sources.desktop.darkMode()) {
        m_darkMode = m_sources.desktop.darkMode();
        Q_EMIT darkModeChanged();
    }
    const QList<SystemSwitches::Switch> all{SystemSwitches::Switch::hiddenFiles, SystemSwitches::Switch::desktopIcons,
                                            SystemSwitches::Switch::doNotDisturb};
    m_pendingReads = int(all.size()) + 1;
    QPointer<SystemControls> self(this);
    const auto finishOne = [self] {
        if (!self || --self->m_pendingReads > 0)
            return;
        const auto callbacks = std::exchange(self->m_refreshDone, {});
        for (const auto& callback : callbacks)
            callback();
    };
    for (SystemSwitches::Switch which : all) {
        if (!m_sources.switches.canSwitch(which)) {
            finishOne();
            continue;
        }
        m_sources.switches.read(which, [self, which, finishOne](std::optional<bool> on) {
            // A switch of ours under way knows better than an older reading.
            if (self && on && !self->m_inFlight.value(int(which)))
                self->assign(which, *on);
            finishOne();
        });
    }
    finishOne();
}

void SystemControls::setDarkMode(bool on)
{
    QPointer<SystemControls> self(this);
    m_sources.desktop.setDarkMode(on, [self, on](const QString& failure) {
        if (!self)
            return;
        if (!failure.isEmpty()) {
            self->setMessage(failure);
            return;
        }
        self->setMessage(std::nullopt);
        if (self->m_darkMode != on) {
            self->m_darkMode = on;
            Q_EMIT self->darkModeChanged();
        }
    });
}

void SystemControls::setDesktopIconsHidden(bool hidden) { request(SystemSwitches::Switch::desktopIcons, hidden); }

void SystemControls::setHiddenFilesShown(bool shown) { request(SystemSwitches::Switch::hiddenFiles, shown); }

void SystemControls::setDoNotDisturb(bool on) { request(SystemSwitches::Switch::doNotDisturb, on); }

void SystemControls::toggleFocus() { setDoNotDisturb(!m_doNotDisturb); }

void SystemControls::request(SystemSwitches::Switch which, bool on)
{
    const int key = int(which);
    m_wanted.insert(key, on);
    if (m_inFlight.value(key))
        return;
    m_inFlight.insert(key, true);
    QPointer<SystemControls> self(this);
    m_sources.switches.set(which, on, [self, which, key, on](const QString& failure) {
        if (!self)
            return;
        self->m_inFlight.insert(key, false);
        if (failure.isEmpty())
            self->assign(which, on);
        else
            self->setMessage(self->flag(which).failure);
        const bool wanted = self->m_wanted.value(key);
        if (failure.isEmpty() && wanted != on)
            self->request(which, wanted);
    });
}

void SystemControls::setKeepAwake(bool on)
{
    if (on) {
        m_sources.inhibitor.hold(IdleInhibitor::Kind::display);
        return;
    }
    // Nothing is to be held any more (a focus session ended, the switch was
    // turned off): the failure to hold it is over too.
    dropKeepAwakeFailure();
    m_sources.inhibitor.release();
}

void SystemControls::emptyTrash()
{
    if (!m_sources.confirmEmptyTrash || !m_sources.confirmEmptyTrash())
        return;
    runAction(SystemSwitches::Action::emptyTrash, QStringLiteral("Der Papierkorb liess sich nicht leeren."));
}

void SystemControls::sleepNow()
{
    runAction(SystemSwitches::Action::suspend, QStringLiteral("Der Ruhezustand liess sich nicht starten."));
}

void SystemControls::displaySleep()
{
    runAction(SystemSwitches::Action::displayOff, QStringLiteral("Das Display liess sich nicht ausschalten."));
}

void SystemControls::lockScreen() { runAction(SystemSwitches::Action::lock, lockFailedText()); }

void SystemControls::runAction(SystemSwitches::Action action, const QString& failure)
{
    QPointer<SystemControls> self(this);
    m_sources.switches.run(action, [self, failure](const SystemSwitches::Outcome& outcome) {
        if (!self)
            return;
        // What the action has to tell (what the Trash held, what stayed)
        // says more than the general sentence.
        if (!outcome.failure.isEmpty())
            self->setMessage(outcome.report.isEmpty() ? failure : outcome.report, true);
        else if (!outcome.report.isEmpty())
            self->setMessage(outcome.report, false);
    });
}
