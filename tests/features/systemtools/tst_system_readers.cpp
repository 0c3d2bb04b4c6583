#include "core/run.h"
#include "features/devbar/service/git_files.h"
#include "features/systemtools/service/system_readers.h"
#include "features/systemtools/rules/system_tool_rules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void write(const QString& root, const QString& path, const QByteArray& bytes)
{
    const QString full = root + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(full));
    file.write(bytes);
}

bool git(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main")} + args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

/// The readers of the kernel's files on written trees shaped like a laptop's,
/// and the careful reads of a repository's files.
class TstSystemReaders final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laptopTree();
    void missingTreeReadsAsNothing();
    void realMemoryMatchesFree();
    void smallFilesOnly();
    void realRepositories();
};

void TstSystemReaders::laptopTree()
{
    QTemporaryDir dir;
    const QString r = dir.path();
    write(r, QStringLiteral("/proc/stat"), "cpu  100 0 50 800 50 0 0 0 0 0\n");
    write(r, QStringLiteral("/proc/meminfo"), "MemTotal: 8388608 kB\nMemFree: 1000 kB\nMemAvailable: 4194304 kB\n");
    // One process with a readable executable, one without (another user's):
    // its command name stands in.
    write(r, QStringLiteral("/proc/101/statm"), "5000 300 10 1 0 100 0\n");
    write(r, QStringLiteral("/proc/101/comm"), "Web Content\n");
    QVERIFY(QFile::link(QStringLiteral("/usr/lib/firefox-esr/firefox-esr"), r + QStringLiteral("/proc/101/exe")));
    write(r, QStringLiteral("/proc/202/statm"), "100 20 1 1 0 10 0\n");
    write(r, QStringLiteral("/proc/202/comm"), "sshd\n");
    write(r, QStringLiteral("/proc/303/comm"), "gone\n"); // ended while being read: no statm
    write(r, QStringLiteral("/proc/404/statm"), "9000 900 1 1 0 1 0\n"); // the largest, but nameless
    write(r, QStringLiteral("/proc/self/statm"), "1 1 1 1 0 1 0\n");
    write(r, QStringLiteral("/proc/diskstats"), "   8 0 sda 10 0 100 0 5 0 50 0 0 0 0\n   8 1 sda1 9 0 90 0 4 0 40 0 0\n"
                                                "   7 0 loop0 1 0 1000 0 0 0 0 0 0 0 0\n");
    write(r, QStringLiteral("/sys/block/sda/device/model"), "disk\n");
    write(r, QStringLiteral("/sys/block/loop0/ro"), "0\n");
    write(r, QStringLiteral("/sys/class/net/lo/type"), "772\n");
    write(r, QStringLiteral("/sys/class/net/lo/statistics/rx_bytes"), "999999\n");
    write(r, QStringLiteral("/sys/class/net/lo/statistics/tx_bytes"), "999999\n");
    write(r, QStringLiteral("/sys/class/net/wlan0/type"), "1\n");
    write(r, QStringLiteral("/sys/class/net/wlan0/statistics/rx_bytes"), "1000\n");
    write(r, QStringLiteral("/sys/class/net/wlan0/statistics/tx_bytes"), "200\n");
    write(r, QStringLiteral("/sys/class/net/eth0/type"), "1\n");
    write(r, QStringLiteral("/sys/class/net/eth0/statistics/rx_bytes"), "50\n");
    write(r, QStringLiteral("/sys/class/net/eth0/statistics/tx_bytes"), "garbage\n");
    write(r, QStringLiteral("/sys/class/thermal/thermal_zone0/temp"), "92000\n");
    write(r, QStringLiteral("/sys/class/thermal/thermal_zone0/trip_point_0_type"), "passive\n");
    write(r, QStringLiteral("/sys/class/thermal/thermal_zone0/trip_point_0_temp"), "90000\n");
    write(r, QStringLiteral("/sys/class/thermal/thermal_zone0/trip_point_1_type"), "critical\n");
    write(r, QStringLiteral("/sys/class/thermal/thermal_zone0/trip_point_1_temp"), "105000\n");
    write(r, QStringLiteral("/sys/bus/usb/devices/1-1/product"), "USB Receiver\n");
    write(r, QStringLiteral("/sys/bus/usb/devices/1-2/bDeviceClass"), "09\n");
    write(r, QStringLiteral("/sys/bus/usb/devices/1-2/product"), "Hub\n");
    write(r, QStringLiteral("/sys/bus/usb/devices/1-1:1.0/product"), "Interface\n");
    write(r, QStringLiteral("/sys/bus/usb/devices/usb1/product"), "xHCI Host Controller\n");

    const SystemReaders readers(r);
    QCOMPARE(readers.cpuTicks(), (std::optional<CpuTicks>(CpuTicks{150, 1000})));
    QCOMPARE(readers.memoryTotalGB(), 8.0);
    QCOMPARE(readers.memoryUsedGB(), std::optional<double>(4.0));
    const NetworkTotals disk = readers.diskIO();
    QCOMPARE(disk.received, quint64(100) * 512);
    QCOMPARE(disk.sent, quint64(50) * 512);
    const NetworkTotals net = readers.networkCounters();
    QCOMPARE(net.received, quint64(1050));
    QCOMPARE(net.sent, quint64(200));
    QCOMPARE(readers.thermalState(), 2);
    QCOMPARE(readers.usbProducts(), QStringList{QStringLiteral("USB Receiver")});

    QList<ProcessUsage> processes = readers.processes(0);
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    const quint64 page = quint64(::sysconf(_SC_PAGESIZE));
    QCOMPARE(processes, (QList<ProcessUsage>{{101, QStringLiteral("firefox-esr"), 300 * page},
                                             {202, QStringLiteral("sshd"), 20 * page}}));
    QCOMPARE(readers.processes(101).size(), 1);
    // The heaviest alone, names read for those only: the same as ranking all.
    for (int limit : {0, 1, 2, 5})
        QCOMPARE(readers.heaviestProcesses(0, limit), ProcessSnapshot::rank(readers.processes(0), limit));
    QCOMPARE(readers.heaviestProcesses(101, 1), (QList<ProcessUsage>{{202, QStringLiteral("sshd"), 20 * page}}));
    const SystemReaders live = SystemReaders::live();
    const QList<ProcessUsage> heaviest = live.heaviestProcesses(0, 8);
    QVERIFY(!heaviest.isEmpty());
    QVERIFY(std::is_sorted(heaviest.begin(), heaviest.end(),
                           [](const auto& a, const auto& b) { return a.memoryBytes > b.memoryBytes; }));
}

void TstSystemReaders::missingTreeReadsAsNothing()
{
    const SystemReaders readers(QStringLiteral("/nonexistent-root"));
    QVERIFY(!readers.cpuTicks());
    QCOMPARE(readers.memoryTotalGB(), 0.0);
    QVERIFY(!readers.memoryUsedGB());
    QVERIFY(!readers.memoryPressure());
    QCOMPARE(readers.networkCounters(), NetworkTotals{});
    QCOMPARE(readers.thermalState(), 0);
    QVERIFY(readers.processes(0).isEmpty());
    QVERIFY(!SystemReaders::freeSpaceGB(QStringLiteral("/nonexistent-root")));
    QVERIFY(SystemReaders::freeSpaceGB(QDir::tempPath()).value_or(-1) >= 0);
}

void TstSystemReaders::realMemoryMatchesFree()
{
    if (QStandardPaths::findExecutable(QStringLiteral("free")).isEmpty())
        QSKIP("free (procps) is not installed");
    QProcess free;
    free.setProcessEnvironment(Run::environment(Run::Locale::c));
    free.start(QStringLiteral("free"), {QStringLiteral("-b")});
    QVERIFY(free.waitForFinished(10000));
    const QList<QByteArray> lines = free.readAllStandardOutput().split('\n');
    QVERIFY(lines.size() > 1);
    const QList<QByteArray> mem = lines.at(1).simplified().split(' ');
    QVERIFY(mem.size() >= 7);
    const ProcParse::MemInfo info = SystemReaders::live().memory();
    QCOMPARE(*info.total, mem.at(1).toULongLong());
    // Memory moves between the two reads; the same formula lands close.
    const double freeUsed = double(mem.at(1).toULongLong() - mem.at(6).toULongLong());
    QVERIFY(std::abs(double(*info.usedBytes()) - freeUsed) < 0.05 * double(*info.total));
    QVERIFY(!SystemReaders::live().processes(qint32(::getpid())).isEmpty());
}

void TstSystemReaders::smallFilesOnly()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    write(d, QStringLiteral("/small"), "ref: refs/heads/main\n");
    write(d, QStringLiteral("/big"), QByteArray(4097, 'x'));
    write(d, QStringLiteral("/edge"), QByteArray(4096, 'y'));
    QCOMPARE(GitFiles::readSmall(d + QStringLiteral("/small")), std::optional<QByteArray>("ref: refs/heads/main\n"));
    QCOMPARE(GitFiles::readSmall(d + QStringLiteral("/edge"))->size(), 4096);
    QVERIFY(!GitFiles::readSmall(d + QStringLiteral("/big")));
    QVERIFY(!GitFiles::readSmall(d));
    QVERIFY(!GitFiles::readSmall(d + QStringLiteral("/missing")));
    // A named pipe in place of HEAD must not hang the reader.
    const QString fifo = d + QStringLiteral("/fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!GitFiles::readSmall(fifo));
}

void TstSystemReaders::realRepositories()
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        QSKIP("git is not installed");
    QTemporaryDir dir;
    const QString repo = dir.path() + QStringLiteral("/repo");
    QDir().mkpath(repo + QStringLiteral("/src/deep"));
    QVERIFY(git(repo, {QStringLiteral("init"), QStringLiteral("-q")}));
    QVERIFY(git(repo, {QStringLiteral("-c"), QStringLiteral("user.name=T"), QStringLiteral("-c"),
                       QStringLiteral("user.email=t@example.org"), QStringLiteral("commit"), QStringLiteral("-q"),
                       QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("one")}));
    const QString worktree = dir.path() + QStringLiteral("/wt");
    QVERIFY(git(repo, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                       QStringLiteral("topic"), worktree}));

    QCOMPARE(GitFiles::repositoryRoot(repo + QStringLiteral("/src/deep")), std::optional<QString>(repo));
    QCOMPARE(GitFiles::branch(repo), std::optional<QString>(QStringLiteral("main")));
    QCOMPARE(GitFiles::repositoryRoot(worktree), std::optional<QString>(worktree));
    QCOMPARE(GitFiles::branch(worktree), std::optional<QString>(QStringLiteral("topic")));
    QVERIFY(git(worktree, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")}));
    QCOMPARE(GitFiles::branch(worktree)->size(), 7);
}

QTEST_GUILESS_MAIN(TstSystemReaders)
#include "tst_system_readers.moc"
