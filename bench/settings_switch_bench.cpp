// How long a page switch in the settings window keeps the program waiting:
// every page in turn in a real settings window, from the click's request to
// the new page laid out and painted, in interleaved rounds. Prints the median
// and the slowest switch of each page and of all pages against the 100 ms a
// switch may take. There is no other tool doing the same work; the yardstick
// is the goal.
//
// With "busy" the bench and a busy loop of its own (a child process that
// only counts) share one processor, as on a one-core machine where another
// program computes: each round then names its slowest page.
//
//   build/bench/bin/settings_switch_bench [rounds] [busy]   (a Release build; X or offscreen)

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "kit/module.h"
#include "kit/settings_page.h"
#include "app/product_settings_shell.h"
#include "settings/settings_root.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// Holds this process to the first processor it may use, with a child
/// that keeps that processor busy until `stop()`. Returns the processor, or
/// -1 when it cannot.
class BusyNeighbour {
public:
    int start()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return -1;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            return -1;
        m_child = ::fork();
        if (m_child < 0)
            return -1;
        if (m_child == 0) {
            volatile unsigned long n = 0;
            for (;;)
                n = n + 1;
        }
        return cpu;
    }
    void stop()
    {
        if (m_child <= 0)
            return;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    ~BusyNeighbour() { stop(); }

private:
    pid_t m_child = -1;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throw-away data folder, so that no pane reads or writes the user's own.
    QTemporaryDir home;
    qputenv("APP_DATA", home.filePath(QStringLiteral("appdata")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const bool busy = argc > 2 && std::strcmp(argv[2], "busy") == 0;
    BusyNeighbour neighbour;
    if (busy) {
        const int cpu = neighbour.start();
        if (cpu < 0) {
            std::fprintf(stderr, "no busy neighbour: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("on processor %d beside a busy loop\n", cpu);
    }

    Defaults store(QStringLiteral("settings-switch-bench"));
    store.removeAll();
    std::unique_ptr<Prefs> prefs = Prefs::makeForTesting(store);
    prefs->setOnboarded(true);
    // Every module on, so that every page has its pane.
    ModuleSet all;
    for (Module m : Module::allCases())
        all.insert(m);
    prefs->setModules(all);

    SettingsNavigation& navigation = SettingsNavigation::shared();
    navigation.setPage(SettingsPage::general);
    // The program's own shell: nothing here opens another window.
    ProductSettingsShell shell;
    SettingsRoot root(navigation, *prefs, shell);
    root.resize(760, 560);
    root.show();
    QCoreApplication::processEvents();

    std::map<QString, std::vector<double>> times;
    std::vector<double> every;
    const QList<SettingsPage>& pages = SettingsPage::allCases();
    for (int round = 0; round < rounds; ++round) {
        std::pair<double, QString> roundSlowest{0, QString()};
        for (SettingsPage page : pages) {
            QElapsedTimer clock;
            clock.start();
            navigation.setPage(page);
            QCoreApplication::processEvents();
            root.repaint();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            // The first round builds what each page builds once per run;
            // it counts like any other, as the user meets it too.
            times[page.rawValue()].push_back(ms);
            // Slow switches as they happen, with their round: the first
            // round's are what a page builds once.
            if (ms > 50)
                std::printf("  slow: round %d, %s %.1f ms\n", round + 1, qPrintable(page.rawValue()), ms);
            every.push_back(ms);
            roundSlowest = std::max(roundSlowest, std::pair{ms, page.rawValue()});
            // The old page goes at the next turn of the loop, outside the clock.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("  round %d: slowest %s %.1f ms\n", round + 1, qPrintable(roundSlowest.second), roundSlowest.first);
    }
    neighbour.stop();

    std::printf("settings page switch, %d rounds over %d pages (ms)\n", rounds, int(pages.size()));
    std::vector<std::pair<double, QString>> slowest;
    for (const auto& [name, v] : times)
        slowest.push_back({*std::max_element(v.begin(), v.end()), name});
    std::sort(slowest.rbegin(), slowest.rend());
    for (const auto& [worst, name] : slowest)
        std::printf("  %-22s median %7.1f  slowest %7.1f\n", qPrintable(name), median(times[name]), worst);
    const double worst = *std::max_element(every.begin(), every.end());
    std::printf("all pages: median %.1f ms, slowest %.1f ms; slowest / 100 ms goal = %.2f\n", median(every), worst,
                worst / 100.0);
    return 0;
}
