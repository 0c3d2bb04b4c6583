#include "app/app_delegate.h"

#include "app/coordinator.h"
#include "app/tray_icon.h"
#include "app/welcome_window.h"
#include "app/windows.h"
#include "app/wiring.h"
#include "core/action_cli.h"
#include "core/backup.h"
#include "core/defaults.h"
#include "core/hot_keys.h"
#include "core/notices.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/single_instance.h"
#include "core/toasts.h"
#include "diagnostics/self_test.h"
#include "features/agent/service/agent_server.h"
#include "features/agent/service/hook_cli.h"
#include "features/capture/screen_recorder.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "ui/translations.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

namespace {

/// The self test's checks run on the program's own coordinator.
class ProductSelfTestShell final : public SelfTest::Shell {
public:
    void applyModules() override { Coordinator::shared().apply(); }
    ModuleSet runningModules() const override { return Coordinator::shared().running(); }
};

} // namespace

Q_LOGGING_CATEGORY(lcApp, "ch.tarnwick.quellix.app")

AppDelegate::AppDelegate(QStringList arguments, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    // A copy started with another runtime folder still serves the agent
    // socket of the shared data folder.
    , m_instance(new SingleInstance({Paths::dataFile(QString::fromLatin1(HookCLI::socketName))}, this))
{
    Toasts::setPresenter([](const Toast& toast, double seconds) { IslandModel::shared().show(toast, seconds); });
}

AppDelegate::~AppDelegate()
{
    // The presenter reaches into this object.
    Notices::setPresenter({});
}

void AppDelegate::didFinishLaunching()
{
    if (m_arguments.contains(QStringLiteral("--selftest"))) {
        static ProductSelfTestShell shell;
        SelfTest::run(shell);
        return;
    }
    if (m_instance->tryAcquire()) {
        startNormally();
        return;
    }
    // Another copy holds the lock: look again every 0.1 s, 15 times, and
    // longer while that copy is on its way out.
    m_handOver = new QTimer(this);
    m_handOver->setInterval(handOverIntervalMs);
    connect(m_handOver, &QTimer::timeout, this, &AppDelegate::handOverTick);
    m_handOver->start();
}

void AppDelegate::handOverTick()
{
    if (m_instance->tryAcquire()) {
        m_handOver->stop();
        startNormally();
        return;
    }
    if (++m_checks < handOverChecks)
        return;
    // The lock is held, so a copy runs; one that has not opened its socket
    // yet, or whose socket is full, has not answered; one that is quitting
    // has closed its socket and soon lets go of the lock: this copy runs
    // then, started by a user who does not want to be left with none.
    const SingleInstance::Handed handed = m_instance->activateOther();
    if (handed == SingleInstance::Handed::nobody && m_checks < handOverChecks + quittingChecks
        && m_instance->lockHeldElsewhere())
        return;
    m_handOver->stop();
    // The one line a user who started the program twice reads in the terminal.
    qCInfo(lcApp).noquote() << QStringLiteral("Quellix läuft schon; die laufende Kopie übernimmt.");
    if (handed != SingleInstance::Handed::taken)
        std::fputs("Quellix antwortet gerade nicht: die laufende Kopie kommt nicht nach vorn.\n", stderr);
    Q_EMIT handedOver();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void AppDelegate::startNormally()
{
    m_running = true;
    connect(m_instance, &SingleInstance::activationRequested, this, [] {
        // Another copy gave up for this one: come forward where the user looks.
        if (Prefs::shared().modules().contains(Module::island))
            IslandController::shared().open(std::nullopt, false, false);
        else if (!Prefs::shared().onboarded())
            Windows::show(Windows::Kind::welcome);
    });
    connect(m_instance, &SingleInstance::actionRequested, this, [this](const QString& name, SingleInstance::ActionVerdict* verdict) {
        const QString off = QStringLiteral("Aktion «%1» gehört zu einer ausgeschalteten Funktion.").arg(name);
        // The caller hears the verdict once this returns: what the action
        // opens (a dialog with an event loop of its own) runs after that.
        if (name == QLatin1String(ActionCLI::toggleRecording)) {
            if (Prefs::shared().modules().contains(Module::screenshots))
                QTimer::singleShot(0, this, [] { ScreenRecorder::shared().toggle(); });
            else
                verdict->declined = off;
            return;
        }
        // `quellix --action`: the same as the action's shortcut, under the same rule.
        const std::optional<HotKeyAction> action = HotKeyActions::fromRawValue(name);
        if (!action) {
            verdict->declined = QStringLiteral("Diese Quellix-Version kennt die Aktion «%1» nicht.").arg(name);
            return;
        }
        // The switcher asked for while the window tools are off says itself
        // where it is switched on; dropped, the command would do nothing.
        if (!HotKeyActions::isEnabled(*action, Prefs::shared()) && *action != HotKeyAction::windowSwitcher) {
            qCInfo(lcApp).noquote() << off;
            verdict->declined = off;
            return;
        }
        QTimer::singleShot(0, this, [id = int(*action)] { HotKeys::shared().fire(id); });
    });
    // An import of a backup cut short in an earlier run (the program killed,
    // the computer off) is undone before the settings or any store read
    // their files: they read all of the state before it, never a mix. The
    // user reads of it with the other notices about their files.
    if (const QString told = Backup::finishInterruptedImport(Paths::dataDirectory(), Defaults::standard()); !told.isEmpty())
        Notices::post(told);
    // The island is what the user waits for: it is made and on the screen
    // before the rest of the program is wired and the other modules start.
    const Prefs& prefs = Prefs::shared();
    if (prefs.onboarded() && prefs.modules().contains(Module::island))
        Wiring::showIsland();
    // Qt's own texts in German, before anything else is made (see gui_main).
    Translations::install(*QCoreApplication::instance());
    Wiring::install(Coordinator::shared());
    Coordinator::shared().start();
    // The agent socket listened since the first moment (early_start.h);
    // with the agent on it now has its server, otherwise it goes.
    AgentServer::releaseEarly();
    // What the foundation found wrong with the user's files while loading,
    // told where the user looks now; later findings follow the same way.
    Notices::setPresenter([this](const QString& text) { presentNotice(text); });
    // The tray icon follows once the island is on its way to the screen.
    QTimer::singleShot(0, this, [this] { tray(); });
    Q_EMIT startedNormally();
}

TrayIcon* AppDelegate::tray()
{
    if (!m_tray && !m_terminated) {
        m_tray = new TrayIcon(this);
        m_tray->show();
    }
    return m_tray;
}

void AppDelegate::presentNotice(const QString& text)
{
    if (QWidget* window = Windows::window(Windows::Kind::welcome)) {
        if (auto* welcome = window->findChild<WelcomeView*>()) {
            welcome->addNotice(text);
            return;
        }
    }
    if (Prefs::shared().modules().contains(Module::island)) {
        Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), text, true), noticeSeconds);
        return;
    }
    if (TrayIcon* icon = tray())
        icon->showMessage(text);
}

void AppDelegate::willTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    // The last settings are written after this object is gone; a copy
    // started meanwhile waits for them (the activation socket goes now).
    m_instance->holdUntilExit();
    Notices::setPresenter({});
    AgentServer::releaseEarly();
    Coordinator::shared().stopAll();
}
