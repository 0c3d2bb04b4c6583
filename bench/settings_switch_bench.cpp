// How long a page switch in the settings window keeps the program waiting:
// every page in turn in a real settings window, from the click's request to
// the new page laid out and painted, in interleaved rounds. Prints the median
// and the slowest switch of each page and of all pages against the 100 ms a
// switch may take. There is no other tool doing the same work; the yardstick
// is the goal.
//
// With "busy", the bench and a busy loop (`yes >/dev/null`) share one core,
// as on a machine whose other work takes the core the window runs on; every
// round then says its slowest page.
//
//   build/bench/bin/settings_switch_bench [rounds] [busy]   (a Release build; X or offscreen)

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "kit/module.h"
#include "kit/settings_page.h"
#include "app/product_settings_shell.h"
#include "settings/settings_root.h"

#include "bench_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sched.h>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throw-away data folder, so that no pane reads or writes the user's own.
    QTemporaryDir home;
    qputenv("APP_DATA", home.filePath(QStringLiteral("appdata")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const bool busy = argc > 2 && std::string(argv[2]) == "busy";
    pid_t loop = -1;
    int core = -1;
    if (busy) {
        // The core this process runs on now, for it and the loop alone;
        // before the application starts its threads, which inherit it.
        core = ::sched_getcpu();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (core < 0 || ::sched_setaffinity(0, sizeof one, &one) != 0) {
            std::fprintf(stderr, "settings_switch_bench: cannot keep to one core\n");
            return 2;
        }
        loop = Bench::spawn({"taskset", "-c", std::to_string(core), "yes"});
        if (loop < 0) {
            std::fprintf(stderr, "settings_switch_bench: cannot start the busy loop (taskset, yes)\n");
            return 2;
        }
    }
    QApplication app(argc, argv);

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
        double roundWorst = -1;
        QString roundWorstPage;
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
            if (ms > roundWorst) {
                roundWorst = ms;
                roundWorstPage = page.rawValue();
            }
            // The old page goes at the next turn of the loop, outside the clock.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("  round %d: slowest %s %.1f ms%s\n", round + 1, qPrintable(roundWorstPage), roundWorst,
                    round == 0 ? " (first visits)" : "");
    }
    Bench::end(loop);

    std::printf("settings page switch, %d rounds over %d pages (ms)%s\n", rounds, int(pages.size()),
                busy ? qPrintable(QStringLiteral(", on core %1 beside a busy loop").arg(core)) : "");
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
