// How long a page switch in the settings window keeps the program waiting:
// every page in turn in a real settings window, from the click's request to
// the new page laid out and painted, in interleaved rounds. Prints the median
// and the slowest switch of each page and of all pages against the 100 ms a
// switch may take. There is no other tool doing the same work; the yardstick
// is the goal.
//
//   build/bench/bin/settings_switch_bench [rounds]   (a Release build; X or offscreen)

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
#include <cstdio>
#include <map>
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
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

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
            // The old page goes at the next turn of the loop, outside the clock.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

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
