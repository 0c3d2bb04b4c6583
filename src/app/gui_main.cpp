// Every mode of the executable except "--hook" starts here.

#include "app/app_delegate.h"
#include "diagnostics/self_test.h"
#include "ui/gallery.h"

#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

/// SIGTERM and SIGINT end the application through the same path as Quit.
void installTerminationSignals(QApplication& app)
{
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

} // namespace

extern "C" __attribute__((visibility("default"))) int quellix_gui_main(int argc, char** argv)
{
    // A vanished peer on any socket must never end the program.
    ::signal(SIGPIPE, SIG_IGN);

    bool selfTest = false;
    for (int i = 1; i < argc; ++i)
        selfTest = selfTest || std::string_view(argv[i]) == "--selftest";
    // The self test also runs where there is no display (CI, SSH).
    if (selfTest && !hasDisplay())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    // The interface is German (Swiss): dates, numbers and day names follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    QApplication::setApplicationName(QStringLiteral("Quellix"));
    QApplication::setOrganizationDomain(QStringLiteral("ch.tarnwick.quellix"));
    QApplication::setDesktopFileName(QStringLiteral("quellix"));
    QApplication::setQuitOnLastWindowClosed(false);
    installTerminationSignals(app);
    // A developer's look at every design-system component.
    if (QCoreApplication::arguments().contains(QStringLiteral("--gallery")))
        return Gallery::run();

    AppDelegate delegate(QCoreApplication::arguments());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::didFinishLaunching);
    const int status = QApplication::exec();
    delegate.willTerminate();
    return selfTest ? SelfTest::exitCode() : status;
}
