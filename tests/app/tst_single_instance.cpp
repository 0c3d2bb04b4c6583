// One copy per user: copies started together leave exactly one running, and a
// copy that finds the other gone takes over.

#include "core/single_instance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {
const QString binary = QStringLiteral(QUELLIX_BIN_DIR "/quellix");

QProcess* startCopy(QObject* parent)
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(binary, {});
    return p;
}

int running(const QList<QProcess*>& copies)
{
    int n = 0;
    for (QProcess* p : copies)
        n += p->state() != QProcess::NotRunning;
    return n;
}
} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lockIsExclusive();
    void copiesStartedTogetherLeaveOne();
    void waitingCopyTakesOverWhenTheOtherQuits();
};

void TestSingleInstance::lockIsExclusive()
{
    SingleInstance a;
    QVERIFY(!a.otherCopyIsRunning());
    QVERIFY(a.tryAcquire());
    SingleInstance b;
    QVERIFY(b.otherCopyIsRunning());
    QVERIFY(!b.tryAcquire());
    bool asked = false;
    connect(&a, &SingleInstance::activationRequested, this, [&] { asked = true; });
    // The kernel accepts the connection before the holder's event loop runs.
    QVERIFY(b.activateOther());
    QTRY_VERIFY(asked);
}

void TestSingleInstance::copiesStartedTogetherLeaveOne()
{
    QList<QProcess*> copies;
    for (int i = 0; i < 4; ++i)
        copies << startCopy(this);
    for (QProcess* p : copies)
        QVERIFY(p->waitForStarted());
    // The losers give up after about 1.5 s.
    QTRY_COMPARE_WITH_TIMEOUT(running(copies), 1, 10'000);
    QTest::qWait(500);
    QCOMPARE(running(copies), 1);
    for (QProcess* p : copies) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate(); // SIGTERM ends it through the normal quit path
            QVERIFY(p->waitForFinished(5000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }
}

void TestSingleInstance::waitingCopyTakesOverWhenTheOtherQuits()
{
    QProcess* first = startCopy(this);
    QVERIFY(first->waitForStarted());
    SingleInstance probe;
    QTRY_VERIFY_WITH_TIMEOUT(probe.otherCopyIsRunning(), 5000);
    QProcess* second = startCopy(this);
    QVERIFY(second->waitForStarted());
    QTest::qWait(500);
    first->terminate();
    QVERIFY(first->waitForFinished(5000));
    QTest::qWait(2500); // well past the hand-over window
    QCOMPARE(second->state(), QProcess::Running);
    second->terminate();
    QVERIFY(second->waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
