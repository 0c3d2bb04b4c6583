#include "features/downloads/service/line_process.h"
#include "support/patience.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <csignal>

namespace {

/// What one run delivered, in order.
struct Delivery {
    std::mutex lock;
    std::condition_variable ended;
    QStringList lines;
    bool exited = false;
    bool lineAfterExit = false;
    int status = -1;
    QString errors;
};

std::shared_ptr<LineProcess> shell(const QString& script)
{
    return LineProcess::create(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                               QProcessEnvironment::systemEnvironment().toStringList());
}

bool runAndWait(const std::shared_ptr<LineProcess>& process, Delivery& d, int seconds = 10)
{
    const bool started = process->run(
        [&d](const QString& line) {
            std::lock_guard guard(d.lock);
            d.lineAfterExit = d.lineAfterExit || d.exited;
            d.lines << line;
        },
        [&d](int status, const QString& errors) {
            std::lock_guard guard(d.lock);
            d.status = status;
            d.errors = errors;
            d.exited = true;
            d.ended.notify_all();
        });
    if (!started)
        return false;
    std::unique_lock guard(d.lock);
    return d.ended.wait_for(guard, std::chrono::seconds(seconds), [&d] { return d.exited; });
}

} // namespace

class LineProcessTest : public QObject {
    Q_OBJECT
private slots:
    void splitsLines_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf and lf in one read") << "printf 'eins\\r\\nzwei\\n'" << QStringList{"eins", "zwei"};
        QTest::newRow("blank lines dropped, words trimmed") << "printf ' \\t\\n  Wort  \\n\\n'" << QStringList{"Wort"};
        QTest::newRow("line split across reads") << "printf 'hal'; sleep 0.1; printf 'lo\\n'" << QStringList{"hallo"};
        QTest::newRow("utf-8 split across reads") << "printf 'gr\\303'; sleep 0.1; printf '\\274n\\n'"
                                                  << QStringList{QString::fromUtf8("grün")};
        QTest::newRow("invalid utf-8 kept as replacement") << "printf 'a\\377b\\n'"
                                                           << QStringList{QString::fromUtf8("a\xEF\xBF\xBD" "b")};
        QTest::newRow("unterminated tail unchanged") << "printf 'eins\\n  zwei  '" << QStringList{"eins", "  zwei  "};
        QTest::newRow("tail of blanks") << "printf '   '" << QStringList{"   "};
        QTest::newRow("overlong line dropped") << "head -c 70000 /dev/zero | tr '\\0' x; printf '\\nkurz\\n'"
                                               << QStringList{"kurz"};
        QTest::newRow("no output") << "exit 3" << QStringList{};
    }
    void splitsLines()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        Delivery d;
        QVERIFY(runAndWait(shell(script), d));
        QCOMPARE(d.lines, lines);
        QVERIFY(!d.lineAfterExit);
        QCOMPARE(d.status, script == "exit 3" ? 3 : 0);
    }

    void keepsTheEndOfLongErrors()
    {
        Delivery d;
        QVERIFY(runAndWait(shell("head -c 69990 /dev/zero | tr '\\0' e >&2; printf 'ENDE!!!!!!' >&2; exit 1"), d));
        QCOMPARE(d.status, 1);
        QVERIFY(d.errors.size() <= 64000);
        QVERIFY(d.errors.size() >= 32000);
        QVERIFY(d.errors.endsWith("ENDE!!!!!!"));
    }

    void errorBound()
    {
        QByteArray errors;
        LineProcess::keepErrors(errors, QByteArray(63000, 'a'));
        QCOMPARE(errors.size(), 63000);
        LineProcess::keepErrors(errors, QByteArray(1001, 'b'));
        QCOMPARE(errors.size(), 32000);
        QVERIFY(errors.endsWith(QByteArray(1001, 'b')));
    }

    // Ending a run ends what the program started too.
    void terminateEndsTheGroup()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("child");
        Delivery d;
        auto process = shell(QStringLiteral("sleep 60 & echo $! > '%1'; echo bereit; wait").arg(pidFile));
        std::thread waiter;
        QVERIFY(process->run(
            [&d](const QString& line) {
                std::lock_guard guard(d.lock);
                d.lines << line;
            },
            [&d](int status, const QString&) {
                std::lock_guard guard(d.lock);
                d.status = status;
                d.exited = true;
                d.ended.notify_all();
            }));
        QTRY_VERIFY_WITH_TIMEOUT(QFile(pidFile).size() > 0 && [&] {
            std::lock_guard guard(d.lock);
            return !d.lines.isEmpty();
        }(), 5000);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t child = f.readAll().trimmed().toInt();
        QVERIFY(child > 0);
        process->terminate();
        {
            std::unique_lock guard(d.lock);
            QVERIFY(d.ended.wait_for(guard, std::chrono::seconds(10), [&d] { return d.exited; }));
        }
        QCOMPARE(d.lines, QStringList{"bereit"});
        QCOMPARE(d.status, 128 + SIGTERM);
        QVERIFY(!process->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(::kill(child, 0) != 0, patience);
    }

    void missingProgramNeverCallsBack()
    {
        auto process = LineProcess::create("/nicht/da", {}, {});
        bool called = false;
        QString why;
        // A token each callback holds: once no one but the test holds it,
        // nothing is left that could still call back.
        const auto token = std::make_shared<int>(0);
        QVERIFY(!process->run([&called, token](const QString&) { called = token != nullptr; },
                              [&called, token](int, const QString&) { called = token != nullptr; }, &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!process->isRunning());
        QCOMPARE(token.use_count(), 1);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(LineProcessTest)
#include "tst_line_process.moc"
