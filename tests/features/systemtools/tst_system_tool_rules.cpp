#include "features/devbar/rules/git_head.h"
#include "features/systemtools/rules/health_alerts.h"
#include "features/systemtools/rules/monitor_alerts.h"
#include "kit/power_supply_rules.h"
#include "features/systemtools/rules/proc_parsers.h"
#include "features/systemtools/rules/system_tool_rules.h"
#include "features/utilities/rules/listening_ports.h"
#include "kit/app_scope.h"
#include "kit/focus_rules.h"

#include <QHash>
#include <QTest>

using Action = FocusPlan::Action;
using K = FocusPlan::Action::Kind;

/// The pure rules of the system tools, the focus plan and the git HEAD reader.
class TstSystemToolRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cpuTicks_data();
    void cpuTicks();
    void memInfoCountsLikeFree();
    void diskTotalsAndNumbers();
    void pressureLevels_data();
    void pressureLevels();
    void thermalState_data();
    void thermalState();
    void rates();
    void cpuAlertNeedsTwentySeconds();
    void alertsRepeatAfterFiveMinutes();
    void monitorAlerts_data();
    void monitorAlerts();
    void healthAlerts_data();
    void healthAlerts();
    void awakeRule_data();
    void awakeRule();
    void powerSupplies_data();
    void powerSupplies();
    void focusPlan_data();
    void focusPlan();
    void gitHeadText_data();
    void gitHeadText();
    void gitRepositories();
    void listeningPorts();
    void appScope_data();
    void appScope();
    void rankAndHealth();
};

void TstSystemToolRules::cpuTicks_data()
{
    QTest::addColumn<QByteArray>("stat");
    QTest::addColumn<bool>("found");
    QTest::addColumn<quint64>("busy");
    QTest::addColumn<quint64>("total");
    QTest::newRow("eight fields") << QByteArray("cpu  10 2 3 100 5 1 1 1 0 0\ncpu0 1 1 1 1 1 1 1 1\n") << true
                                  << quint64(18) << quint64(123);
    QTest::newRow("old kernel, four fields") << QByteArray("cpu 10 0 5 85\n") << true << quint64(15) << quint64(100);
    QTest::newRow("only per-cpu lines") << QByteArray("cpu0 1 2 3 4\n") << false << quint64(0) << quint64(0);
    QTest::newRow("garbage number") << QByteArray("cpu 1 x 3 4 5\n") << false << quint64(0) << quint64(0);
    QTest::newRow("overflowing number") << QByteArray("cpu 99999999999999999999999 0 0 0\n") << false << quint64(0)
                                        << quint64(0);
    QTest::newRow("empty") << QByteArray() << false << quint64(0) << quint64(0);
}

void TstSystemToolRules::cpuTicks()
{
    QFETCH(QByteArray, stat);
    QFETCH(bool, found);
    const auto ticks = ProcParse::cpuTicks(stat);
    QCOMPARE(ticks.has_value(), found);
    if (found) {
        QFETCH(quint64, busy);
        QFETCH(quint64, total);
        QCOMPARE(ticks->busy, busy);
        QCOMPARE(ticks->total, total);
    }
}

void TstSystemToolRules::memInfoCountsLikeFree()
{
    // A laptop's meminfo: "used" is total − available, as free -b counts it.
    const QByteArray modern = "MemTotal:       16303428 kB\nMemFree:         1204120 kB\nMemAvailable:    9876544 kB\n"
                              "Buffers:          402312 kB\nCached:          7812344 kB\nSReclaimable:     512000 kB\n";
    const auto info = ProcParse::memInfo(modern);
    QCOMPARE(*info.total, quint64(16303428) * 1024);
    QCOMPARE(*info.usedBytes(), quint64(16303428 - 9876544) * 1024);
    // Without MemAvailable the caches count as free.
    const QByteArray old = "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 200 kB\nSReclaimable: 50 kB\n";
    QCOMPARE(*ProcParse::memInfo(old).usedBytes(), quint64(600) * 1024);
    // Neither total nor free: no figure rather than a wrong one.
    QVERIFY(!ProcParse::memInfo("Cached: 5 kB\n").usedBytes());
    QVERIFY(!ProcParse::memInfo("MemTotal: 100 kB\n").usedBytes());
    // More available than installed (a racing read) is nothing in use, not a wrap.
    QCOMPARE(*ProcParse::memInfo("MemTotal: 10 kB\nMemAvailable: 20 kB\n").usedBytes(), quint64(0));
    QCOMPARE(ProcParse::residentPages("12345 678 90 1 0 100 0\n"), std::optional<quint64>(678));
    QVERIFY(!ProcParse::residentPages("12345\n"));
}

void TstSystemToolRules::diskTotalsAndNumbers()
{
    const QByteArray stats = "   8       0 sda 100 0 2000 50 40 0 1000 20 0 0 0\n"
                             "   8       1 sda1 90 0 1800 40 30 0 900 10 0 0 0\n"
                             " 259       0 nvme0n1 10 0 4 1 1 0 2 1 0 0 0\n";
    const NetworkTotals t = ProcParse::diskTotals(stats, {QStringLiteral("sda"), QStringLiteral("nvme0n1")});
    QCOMPARE(t.received, quint64(2004) * 512);
    QCOMPARE(t.sent, quint64(1002) * 512);
    QCOMPARE(ProcParse::number("42\n"), std::optional<quint64>(42));
    QVERIFY(!ProcParse::number("4 2\n"));
    QVERIFY(!ProcParse::number("-1\n"));
    QCOMPARE(ProcParse::signedNumber("-5000\n"), std::optional<qint64>(-5000));
    QVERIFY(!ProcParse::signedNumber("--5\n"));
}

void TstSystemToolRules::pressureLevels_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level"); // -1: unreadable
    const auto psi = [](const char* some, const char* full) -> QByteArray {
        return QByteArray("some avg10=") + some + " avg60=0.00 avg300=0.00 total=1\nfull avg10=" + full
            + " avg60=0.00 avg300=0.00 total=1\n";
    };
    QTest::newRow("calm") << psi("0.00", "0.00") << int(ProcParse::MemoryLevel::normal);
    QTest::newRow("some tasks stall") << psi("12.50", "2.00") << int(ProcParse::MemoryLevel::warning);
    QTest::newRow("all tasks stall") << psi("40.00", "10.00") << int(ProcParse::MemoryLevel::critical);
    QTest::newRow("no some line") << QByteArray("full avg10=50.00\n") << -1;
    QTest::newRow("not a number") << QByteArray("some avg10=nan\n") << -1;
}

void TstSystemToolRules::pressureLevels()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    const auto p = ProcParse::pressure(text);
    QCOMPARE(p.has_value(), level >= 0);
    if (p)
        QCOMPARE(int(ProcParse::memoryLevel(*p)), level);
}

void TstSystemToolRules::thermalState_data()
{
    using Z = ThermalRules::Zone;
    using T = ThermalRules::Trip;
    QTest::addColumn<QList<Z>>("zones");
    QTest::addColumn<int>("state");
    const QList<T> trips{{QStringLiteral("active"), 60000}, {QStringLiteral("passive"), 90000},
                         {QStringLiteral("critical"), 105000}};
    QTest::newRow("cool") << QList<Z>{{45000, trips}} << 0;
    QTest::newRow("fan") << QList<Z>{{65000, trips}} << 1;
    QTest::newRow("throttling in one of two zones") << QList<Z>{{40000, trips}, {91000, trips}} << 2;
    QTest::newRow("critical") << QList<Z>{{106000, trips}} << 3;
    QTest::newRow("placeholder trip at 0 °C") << QList<Z>{{30000, {{QStringLiteral("hot"), 0}}}} << 0;
    QTest::newRow("unreadable temperature") << QList<Z>{{std::nullopt, trips}} << 0;
}

void TstSystemToolRules::thermalState()
{
    QFETCH(QList<ThermalRules::Zone>, zones);
    QFETCH(int, state);
    QCOMPARE(ThermalRules::state(zones), state);
}

void TstSystemToolRules::rates()
{
    const NetworkTotals older{1000, 500};
    QCOMPARE((NetworkTotals{3000, 900}.rate(older, 2)), (NetworkTotals::Rate{1000, 200}));
    // A counter reset (an interface went away) gives 0 for that field only.
    QCOMPARE((NetworkTotals{10, 900}.rate(older, 2)), (NetworkTotals::Rate{0, 200}));
    QCOMPARE((NetworkTotals{3000, 900}.rate(older, 0)), (NetworkTotals::Rate{}));
    QCOMPARE((NetworkTotals{3000, 900}.rate(older, -1)), (NetworkTotals::Rate{}));
}

void TstSystemToolRules::cpuAlertNeedsTwentySeconds()
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    MonitorAlerts alerts;
    const MonitorAlerts::Switches on{true, false, false, false};
    const auto at = [&](int seconds, double cpu) {
        MonitorSample s;
        s.date = t0.addSecs(seconds);
        s.cpu = cpu;
        return alerts.check(s, on, 16).notices;
    };
    QVERIFY(at(0, 0.95).isEmpty());
    QVERIFY(at(18, 0.95).isEmpty());
    QCOMPARE(at(20, 0.95), QStringList{MonitorAlerts::cpuText()});
    // One sample below the limit starts the measurement over.
    QVERIFY(at(22, 0.5).isEmpty());
    QVERIFY(at(24, 0.95).isEmpty());
    QVERIFY(at(42, 0.95).isEmpty());
    QCOMPARE(at(44, 0.95), QStringList{MonitorAlerts::cpuText()});
    // Exactly 90 % is not above it.
    MonitorAlerts fresh;
    MonitorSample s;
    s.cpu = 0.9;
    for (int i = 0; i <= 30; i += 2) {
        s.date = t0.addSecs(i);
        QVERIFY(fresh.check(s, on, 16).notices.isEmpty());
    }
}

void TstSystemToolRules::alertsRepeatAfterFiveMinutes()
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    MonitorAlerts alerts;
    const MonitorAlerts::Switches disk{false, false, true, false};
    MonitorSample s;
    s.diskFreeGB = 4;
    const auto reportsAt = [&](int seconds) {
        s.date = t0.addSecs(seconds);
        return alerts.check(s, disk, 16);
    };
    QCOMPARE(reportsAt(0).reports, QStringList{MonitorAlerts::diskText()});
    const MonitorAlerts::Result quiet = reportsAt(298);
    QCOMPARE(quiet.notices, QStringList{MonitorAlerts::diskText()});
    QVERIFY(quiet.reports.isEmpty());
    QCOMPARE(reportsAt(300).reports, QStringList{MonitorAlerts::diskText()});
    QVERIFY(reportsAt(302).reports.isEmpty());
    // Another battery level is another text, reported at once.
    const MonitorAlerts::Switches battery{false, false, false, true};
    s.battery = 14;
    s.date = t0.addSecs(310);
    QCOMPARE(alerts.check(s, battery, 16).reports, QStringList{MonitorAlerts::batteryText(14)});
    s.battery = 13;
    QCOMPARE(alerts.check(s, battery, 16).reports, QStringList{MonitorAlerts::batteryText(13)});
}

void TstSystemToolRules::monitorAlerts_data()
{
    QTest::addColumn<MonitorSample>("sample");
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<QStringList>("notices");
    MonitorSample memory;
    memory.memoryGB = 14.6;
    QTest::newRow("memory above 90 %") << memory << true << QStringList{MonitorAlerts::memoryText()};
    QTest::newRow("memory, switch off") << memory << false << QStringList{};
    memory.memoryGB = 14.4;
    QTest::newRow("memory at 90 %") << memory << true << QStringList{};
    MonitorSample unread;
    QTest::newRow("disk never read") << unread << true << QStringList{};
    MonitorSample low;
    low.battery = 15;
    QTest::newRow("battery at 15 %") << low << true << QStringList{MonitorAlerts::batteryText(15)};
    low.onPower = true;
    QTest::newRow("battery at 15 % on mains") << low << true << QStringList{};
    MonitorSample all;
    all.memoryGB = 15.9;
    all.diskFreeGB = 9.9;
    all.battery = 3;
    QTest::newRow("table order") << all << true
                                 << QStringList{MonitorAlerts::memoryText(), MonitorAlerts::diskText(),
                                                MonitorAlerts::batteryText(3)};
}

void TstSystemToolRules::monitorAlerts()
{
    QFETCH(MonitorSample, sample);
    QFETCH(bool, switchedOn);
    QFETCH(QStringList, notices);
    sample.date = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    MonitorAlerts alerts;
    const bool o = switchedOn;
    QCOMPARE(alerts.check(sample, {o, o, o, o}, 16).notices, notices);
}

void TstSystemToolRules::healthAlerts_data()
{
    using A = HealthAlerts::Alert;
    QTest::addColumn<std::optional<double>>("disk");
    QTest::addColumn<bool>("memory");
    QTest::addColumn<std::optional<int>>("battery");
    QTest::addColumn<bool>("charging");
    QTest::addColumn<int>("thermal");
    QTest::addColumn<QList<A>>("alerts");
    const std::optional<int> noBattery;
    QTest::newRow("before the first disk read") << std::optional<double>() << false << noBattery << false << 0
                                                << QList<A>{};
    QTest::newRow("disk almost full") << std::optional<double>(9.5) << false << noBattery << false << 0
                                      << QList<A>{A::diskAlmostFull};
    QTest::newRow("battery at 10 %") << std::optional<double>(50) << false << std::optional<int>(10) << false << 0
                                     << QList<A>{A::batteryLow};
    QTest::newRow("battery at 10 %, charging") << std::optional<double>(50) << false << std::optional<int>(10) << true
                                               << 0 << QList<A>{};
    QTest::newRow("everything") << std::optional<double>(1) << true << std::optional<int>(2) << false << 2
                                << QList<A>{A::diskAlmostFull, A::memoryPressure, A::batteryLow, A::hot};
    QTest::newRow("elevated is not hot") << std::optional<double>(50) << false << noBattery << false << 1
                                         << QList<A>{};
}

void TstSystemToolRules::healthAlerts()
{
    QFETCH(std::optional<double>, disk);
    QFETCH(bool, memory);
    QFETCH(std::optional<int>, battery);
    QFETCH(bool, charging);
    QFETCH(int, thermal);
    QFETCH(QList<HealthAlerts::Alert>, alerts);
    QCOMPARE(HealthAlerts::alerts(disk, memory, battery, charging, thermal), alerts);
}

void TstSystemToolRules::awakeRule_data()
{
    QTest::addColumn<int>("manualInSeconds"); // 0: none
    QTest::addColumn<bool>("onPower");
    QTest::addColumn<bool>("requirePower");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("requireDisplay");
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("wanted");
    const QStringList none;
    const QStringList term{QStringLiteral("org.gnome.Terminal.desktop")};
    QTest::newRow("nothing") << 0 << true << false << true << false << term << none << false;
    QTest::newRow("manual until later") << 60 << false << false << false << false << none << none << true;
    QTest::newRow("manual end has passed") << -1 << false << false << false << false << none << none << false;
    QTest::newRow("on mains with its rule") << 0 << true << true << false << false << none << none << true;
    QTest::newRow("on battery with the mains rule") << 0 << false << true << false << false << none << none << false;
    QTest::newRow("external display with its rule") << 0 << false << false << true << true << none << none << true;
    QTest::newRow("selected app runs") << 0 << false << false << false << false << term << term << true;
    QTest::newRow("selected app not running") << 0 << false << false << false << false << none << term << false;
}

void TstSystemToolRules::awakeRule()
{
    QFETCH(int, manualInSeconds);
    QFETCH(bool, onPower);
    QFETCH(bool, requirePower);
    QFETCH(bool, display);
    QFETCH(bool, requireDisplay);
    QFETCH(QStringList, running);
    QFETCH(QStringList, selected);
    QFETCH(bool, wanted);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::optional<QDateTime> until;
    if (manualInSeconds != 0)
        until = now.addSecs(manualInSeconds);
    QCOMPARE(AwakeRule::wanted(until, now, onPower, requirePower, display, requireDisplay,
                               QSet<QString>(running.cbegin(), running.cend()),
                               QSet<QString>(selected.cbegin(), selected.cend())),
             wanted);
}

void TstSystemToolRules::powerSupplies_data()
{
    QTest::addColumn<QList<QByteArray>>("uevents");
    QTest::addColumn<PowerReading>("reading");
    const QByteArray bat0 = "POWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
                            "POWER_SUPPLY_PRESENT=1\nPOWER_SUPPLY_ENERGY_NOW=20000000\n"
                            "POWER_SUPPLY_ENERGY_FULL=40000000\nPOWER_SUPPLY_ENERGY_FULL_DESIGN=50000000\n"
                            "POWER_SUPPLY_POWER_NOW=10000000\nPOWER_SUPPLY_CYCLE_COUNT=321\n";
    const QByteArray bat1 = "POWER_SUPPLY_NAME=BAT1\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
                            "POWER_SUPPLY_ENERGY_NOW=20000000\nPOWER_SUPPLY_ENERGY_FULL=20000000\n"
                            "POWER_SUPPLY_ENERGY_FULL_DESIGN=25000000\nPOWER_SUPPLY_POWER_NOW=2000000\n";
    const QByteArray acOff = "POWER_SUPPLY_NAME=AC\nPOWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n";
    const QByteArray acOn = "POWER_SUPPLY_NAME=AC\nPOWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n";
    const QByteArray mouse = "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_SCOPE=Device\nPOWER_SUPPLY_CAPACITY=5\n";

    PowerReading two;
    two.battery = 66; // (20 + 20) of (40 + 20) Wh
    two.healthPercent = 80;
    two.cycles = 321;
    two.minutesLeft = 200; // 40 Wh at 12 W
    QTest::newRow("two batteries by energy, on battery") << QList<QByteArray>{bat0, bat1, acOff} << two;
    PowerReading plugged = two;
    plugged.onMains = true;
    plugged.minutesLeft.reset();
    QTest::newRow("two batteries on mains") << QList<QByteArray>{bat0, bat1, acOn} << plugged;
    PowerReading desktop;
    QTest::newRow("desktop with a wireless mouse") << QList<QByteArray>{mouse, acOn}
                                                   << PowerReading{std::nullopt, true, std::nullopt, std::nullopt,
                                                                   std::nullopt};
    PowerReading byCapacity;
    byCapacity.battery = 40;
    byCapacity.onMains = true; // charging, no mains supply listed
    QTest::newRow("capacity only, charging")
        << QList<QByteArray>{"POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_CAPACITY=40\n"}
        << byCapacity;
    QTest::newRow("nothing") << QList<QByteArray>{} << desktop;
}

void TstSystemToolRules::powerSupplies()
{
    QFETCH(QList<QByteArray>, uevents);
    QFETCH(PowerReading, reading);
    QList<PowerSupplyRules::Uevent> supplies;
    for (const QByteArray& text : uevents)
        supplies << PowerSupplyRules::parseUevent(text);
    const PowerReading got = PowerSupplyRules::combine(supplies);
    QCOMPARE(got.battery, reading.battery);
    QCOMPARE(got.onMains, reading.onMains);
    QCOMPARE(got.healthPercent, reading.healthPercent);
    QCOMPARE(got.cycles, reading.cycles);
    QCOMPARE(got.minutesLeft, reading.minutesLeft);
}

void TstSystemToolRules::focusPlan_data()
{
    QTest::addColumn<FocusRules>("rules");
    QTest::addColumn<FocusSnapshot>("before");
    QTest::addColumn<QList<Action>>("start");
    QTest::addColumn<QList<Action>>("end");
    const FocusRules all{true, true, true, true};
    QTest::newRow("all off before: all on, all back")
        << all << FocusSnapshot{}
        << QList<Action>{{K::setDoNotDisturb, true}, {K::setDarkMode, true}, {K::setDesktopIconsHidden, true},
                         {K::setKeepAwake, true}}
        << QList<Action>{{K::setDoNotDisturb, false}, {K::setDarkMode, false}, {K::setDesktopIconsHidden, false},
                         {K::setKeepAwake, false}};
    // Do Not Disturb that was on stays on through and after the focus.
    QTest::newRow("Do Not Disturb already on")
        << FocusRules{true, false, false, false} << FocusSnapshot{false, false, false, true} << QList<Action>{}
        << QList<Action>{};
    QTest::newRow("dark already on, keep awake off")
        << FocusRules{false, true, false, true} << FocusSnapshot{true, false, false, false}
        << QList<Action>{{K::setKeepAwake, true}} << QList<Action>{{K::setKeepAwake, false}};
    QTest::newRow("no rules") << FocusRules{false, false, false, false} << FocusSnapshot{} << QList<Action>{}
                              << QList<Action>{};
}

void TstSystemToolRules::focusPlan()
{
    QFETCH(FocusRules, rules);
    QFETCH(FocusSnapshot, before);
    QFETCH(QList<Action>, start);
    QFETCH(QList<Action>, end);
    QCOMPARE(FocusPlan::start(rules, before), start);
    QCOMPARE(FocusPlan::end(rules, before), end);
}

void TstSystemToolRules::gitHeadText_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("branch"); // empty: none
    QTest::newRow("branch") << QByteArray("ref: refs/heads/main\n") << QStringLiteral("main");
    QTest::newRow("branch with slash") << QByteArray("ref: refs/heads/feature/x") << QStringLiteral("feature/x");
    QTest::newRow("detached") << QByteArray("0123456789abcdef0123456789abcdef01234567\n") << QStringLiteral("0123456");
    QTest::newRow("short hex") << QByteArray("abcdef\n") << QString();
    QTest::newRow("remote ref") << QByteArray("ref: refs/remotes/origin/main\n") << QString();
    QTest::newRow("empty name") << QByteArray("ref: refs/heads/") << QString();
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << QString();
    // Found by the fuzzer: what follows the line is no part of the name.
    QTest::newRow("more lines") << QByteArray("ref: refs/heads/\nmain\n") << QString();
    QTest::newRow("a second line") << QByteArray("ref: refs/heads/main\n\xff\xff") << QStringLiteral("main");
}

void TstSystemToolRules::gitHeadText()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, branch);
    QCOMPARE(GitHead::branch(head).value_or(QString()), branch);
}

void TstSystemToolRules::gitRepositories()
{
    // A main checkout and a linked worktree, as `git worktree add` leaves them.
    const QHash<QString, QByteArray> files{
        {QStringLiteral("/home/u/repo/.git/HEAD"), "ref: refs/heads/main\n"},
        {QStringLiteral("/home/u/wt/.git"), "gitdir: /home/u/repo/.git/worktrees/wt\n"},
        {QStringLiteral("/home/u/repo/.git/worktrees/wt/HEAD"), "ref: refs/heads/topic\n"},
        {QStringLiteral("/home/u/sub/.git"), "gitdir: ../repo/.git/worktrees/wt\n"},
    };
    const QSet<QString> exists{QStringLiteral("/home/u/repo/.git"), QStringLiteral("/home/u/wt/.git"),
                               QStringLiteral("/home/u/sub/.git")};
    const auto fileExists = [&](const QString& p) { return exists.contains(p); };
    const auto readFile = [&](const QString& p) -> std::optional<QByteArray> {
        if (!files.contains(p))
            return std::nullopt;
        return files.value(p);
    };
    QCOMPARE(GitHead::repositoryRoot(QStringLiteral("/home/u/repo/src/./a/../b//"), fileExists),
             std::optional<QString>(QStringLiteral("/home/u/repo")));
    QVERIFY(!GitHead::repositoryRoot(QStringLiteral("/home/u/other"), fileExists));
    QVERIFY(!GitHead::repositoryRoot(QString(), fileExists));
    QCOMPARE(GitHead::branch(QStringLiteral("/home/u/repo"), readFile), std::optional<QString>(QStringLiteral("main")));
    QCOMPARE(GitHead::branch(QStringLiteral("/home/u/wt"), readFile), std::optional<QString>(QStringLiteral("topic")));
    QCOMPARE(GitHead::branch(QStringLiteral("/home/u/sub"), readFile), std::optional<QString>(QStringLiteral("topic")));
    QVERIFY(!GitHead::branch(QStringLiteral("/home/u/none"), readFile));
}

void TstSystemToolRules::listeningPorts()
{
    // lsof -nP -iTCP -sTCP:LISTEN -Fpcn: one process on two addresses of one
    // port, another on two ports, and lines nobody can use.
    const QString output = QStringLiteral("p101\ncpython3\nf3\nn127.0.0.1:8000\nf4\nn[::1]:8000\n"
                                          "p202\ncnode\nn*:5173\nn*:3000\nxjunk\nn*:notaport\n");
    const QList<ListeningPorts::Server> servers = ListeningPorts::parse(output);
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers.at(0), (ListeningPorts::Server{202, QStringLiteral("node"), 3000}));
    QCOMPARE(servers.at(1), (ListeningPorts::Server{202, QStringLiteral("node"), 5173}));
    QCOMPARE(servers.at(2), (ListeningPorts::Server{101, QStringLiteral("python3"), 8000}));
    QVERIFY(ListeningPorts::parse(QString()).isEmpty());
}

void TstSystemToolRules::appScope_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("id"); // empty: none
    QTest::newRow("gnome scope") << QStringLiteral("app-gnome-org.gnome.Terminal-4242.scope")
                                 << QStringLiteral("org.gnome.Terminal");
    QTest::newRow("escaped dash") << QStringLiteral("app-gnome-firefox\\x2desr-77.scope") << QStringLiteral("firefox-esr");
    QTest::newRow("no launcher") << QStringLiteral("app-code-12.scope") << QStringLiteral("code");
    QTest::newRow("service") << QStringLiteral("app-flatpak-org.mozilla.firefox@1234.service")
                             << QStringLiteral("org.mozilla.firefox");
    QTest::newRow("session scope") << QStringLiteral("session-2.scope") << QString();
    QTest::newRow("escaped slash") << QStringLiteral("app-gnome-a\\x2fb-1.scope") << QString();
    QTest::newRow("broken escape") << QStringLiteral("app-gnome-a\\x2-1.scope") << QString();
}

void TstSystemToolRules::appScope()
{
    QFETCH(QString, unit);
    QFETCH(QString, id);
    QCOMPARE(AppScope::applicationId(unit).value_or(QString()), id);
    const QByteArray cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit.toUtf8() + "\n";
    QCOMPARE(AppScope::fromCgroup(cgroup).value_or(QString()), id);
}

void TstSystemToolRules::rankAndHealth()
{
    const QList<ProcessUsage> all{{1, QStringLiteral("a"), 10}, {2, QStringLiteral("b"), 30},
                                  {3, QStringLiteral("c"), 10}, {4, QStringLiteral("d"), 20}};
    const QList<ProcessUsage> top = ProcessSnapshot::rank(all, 3);
    QCOMPARE(top.size(), 3);
    QCOMPARE(top.at(0).pid, 2);
    QCOMPARE(top.at(1).pid, 4);
    QCOMPARE(top.at(2).pid, 1); // equal sizes keep their order
    QVERIFY(ProcessSnapshot::rank(all, -1).isEmpty());
    QCOMPARE(BatteryHealthPlan::percent(45, 50), std::optional<int>(90));
    QCOMPARE(BatteryHealthPlan::percent(60, 50), std::optional<int>(100));
    QVERIFY(!BatteryHealthPlan::percent(45, 0));
    QVERIFY(!BatteryHealthPlan::percent(std::nullopt, 50));
}

QTEST_GUILESS_MAIN(TstSystemToolRules)
#include "tst_system_tool_rules.moc"
