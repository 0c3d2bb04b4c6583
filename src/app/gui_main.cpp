// Every mode of the executable except "--hook" starts here.

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "core/action_cli.h"
#include "core/background_work.h"
#include "core/memory_return.h"
#include "diagnostics/self_test.h"
#include "ui/form_style.h"
#include "ui/translations.h"
#include "ui/gallery.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>


namespace {

/// What the workers get at quit to finish what they do (a save, a read).
constexpr int quitPatienceMs = 3000;

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

/// SIGTERM and SIGINT end the application through the same path as Quit.
void installTerminationSignals(QApplication& app)
{
    // The executable holds them back while it starts (main.cpp); one that
    // came meanwhile is delivered once this returns, to the handler.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    const auto release = qScopeGuard([&stops] { ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr); });
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

/// While the application connects to the window system, its messages wait:
/// when the connection fails (a display that is set but does not answer),
/// Qt would end with a fatal message and a core dump. The user gets the one
/// German line instead, and status 1.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
QtMessageHandler g_previousHandler = nullptr;
QList<HeldMessage>* g_heldMessages = nullptr;

void holdWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", CommandLine::noDisplayText);
        std::fflush(stderr);
        ::_exit(1);
    }
    g_heldMessages->append({type, context.file, context.function, context.category, context.line, message});
}

void releaseHeldMessages()
{
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& m : std::as_const(*g_heldMessages)) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        if (g_previousHandler)
            g_previousHandler(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    delete g_heldMessages;
    g_heldMessages = nullptr;
}

} // namespace

extern "C" QUELLIX_EXPORT int quellix_gui_main(int argc, char** argv)
{
    // A vanished peer on any socket must never end the program.
    ::signal(SIGPIPE, SIG_IGN);
    // Before any worker thread has an arena.
    MemoryReturn::setUp();

    const CommandLine::Mode mode = CommandLine::mode(argc, argv);
    // Hands the action to the running copy; needs no window system.
    if (mode == CommandLine::Mode::action)
        return ActionCLI::run(CommandLine::argumentOf(argc, argv, "--action"));
    const bool selfTest = mode == CommandLine::Mode::selfTest;
    // The self test also runs where there is no display (CI, SSH).
    if (selfTest && !hasDisplay())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Before anything reads or writes the desktop's folders.
    if (selfTest) {
        SelfTest::useOwnFolderUnlessGiven();
        SelfTest::isolate();
    }

    // Routine lines (modules starting, settings the desktop does not offer)
    // are debug output: off unless QT_LOGGING_RULES turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("ch.tarnwick.quellix.*.debug=false"));
    g_heldMessages = new QList<HeldMessage>;
    g_previousHandler = qInstallMessageHandler(holdWhileConnecting);
    QApplication app(argc, argv);
    releaseHeldMessages();
    // The session bus is connected by the first that needs it: Qt's bridge
    // to screen readers, with the first accessibility event, once the island
    // is mapped (IslandController::mapPanel). Connected earlier, beside the
    // island's making, it took the processor time the first picture waits for.
    FormStyle::install();
    // The interface is German (Swiss): dates, numbers and day names follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    // So do Qt's own dialogs and menus. Reading Qt's catalogue takes a tenth
    // of a millisecond the island's first picture does without: a normal
    // start installs it as soon as the island is on the screen
    // (AppDelegate::startNormally), before any other window or menu is made.
    if (mode != CommandLine::Mode::app)
        Translations::install(app);
    QApplication::setApplicationName(QStringLiteral("Quellix"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLIX_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("ch.tarnwick.quellix"));
    QApplication::setDesktopFileName(QStringLiteral("quellix"));
    // The program's own icons (its window's and its tray's) lie beside it
    // under the same prefix, installed or in the build tree. Finding them
    // reads the icon themes and Qt's icon engines (several milliseconds):
    // their folder is added and the window icon set once the start has put
    // the island on the screen, on the event loop's first turn and before
    // the tray icon looks for its own; windows shown before take it then.
    const auto setIcon = [] {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths()
                                   << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons")));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quellix")));
    };
    QApplication::setQuitOnLastWindowClosed(false);
    installTerminationSignals(app);
    // A developer's look at every design-system component.
    if (mode == CommandLine::Mode::gallery) {
        setIcon();
        return Gallery::run();
    }

    int status = 0;
    {
        AppDelegate delegate(QCoreApplication::arguments());
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);
        // The island is the first picture: it is made and mapped before the
        // event loop starts. The self test runs inside the loop. The icons are
        // queued first, so that what the start queues for the first turn (the
        // tray icon) finds the program's own.
        QTimer::singleShot(0, &app, setIcon);
        if (selfTest)
            QTimer::singleShot(0, &delegate, &AppDelegate::didFinishLaunching);
        else
            delegate.didFinishLaunching();
        status = QApplication::exec();
        delegate.willTerminate();
    }
    if (selfTest)
        status = SelfTest::exitCode();
    // The application object waits for the global pool without end as it
    // goes: a session that ends the program gets its end promptly, also
    // when a worker is stuck or slow; its settings are written first. Once
    // the checks' work has ended, nothing writes into their folder any more.
    return BackgroundWork::endProgram(status, quitPatienceMs, [selfTest] {
        if (selfTest)
            SelfTest::removeOwnFolder();
    });
}
