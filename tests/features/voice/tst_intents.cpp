#include "x11_tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result intent(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList{QStringLiteral("--intent")} + args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TstIntents final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutTheProgramItSaysSo()
    {
        const Result r = intent({QStringLiteral("timer"), QStringLiteral("--minutes"), QStringLiteral("25")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("Quellix läuft nicht: starte das Programm zuerst.\n"));
    }

    void timerThroughTheRunningCopy()
    {
        QTemporaryDir data;
        QProcess app;
        QVERIFY(X11Tools::startQuellix(app, data.path()));
        const QStringList timer25{QStringLiteral("timer"), QStringLiteral("--minutes"), QStringLiteral("25")};
        Result r;
        QVERIFY(X11Tools::waitFor([&] { return (r = intent(timer25)).status == 0; }, 10000));
        QCOMPARE(r.out, QStringLiteral("Timer für 25 Minuten läuft.\n"));

        // The running copy checks the argument itself, whoever calls.
        r = intent({QStringLiteral("timer"), QStringLiteral("--minutes"), QStringLiteral("0")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("Der Timer läuft 1 bis 600 Minuten.\n"));
        const QString direct = X11Tools::run(QStringLiteral("gdbus"), {"call", "--session", "--dest", "ch.tarnwick.quellix", "--object-path",
                                                                      "/ch/tarnwick/quellix", "--method", "ch.tarnwick.quellix.Intents.StartTimer", "601"});
        QVERIFY2(!direct.contains(QStringLiteral("läuft.")), qPrintable(direct));

        r = intent({QStringLiteral("timer")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("Wie viele Minuten?\n"));
        r = intent({QStringLiteral("timer"), QStringLiteral("--minutes"), QStringLiteral("zwanzig")});
        QCOMPARE(r.status, 1);

        r = intent({QStringLiteral("task"), QStringLiteral("--title"), QStringLiteral("Milch kaufen"), QStringLiteral("--remind"), QStringLiteral("20")});
        QCOMPARE(r.out, QStringLiteral("«Milch kaufen» ist auf der Liste. Ich erinnere dich in 20 Minuten.\n"));
        r = intent({QStringLiteral("task"), QStringLiteral("--title"), QStringLiteral("   ")});
        QCOMPARE(r.status, 1);

        // The client loads no GUI library.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        r = intent(timer25, env);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.err.contains(QStringLiteral("libQt6Gui")) && !r.err.contains(QStringLiteral("libQt6Widgets")));
        QVERIFY(!r.err.contains(QStringLiteral("libquellix_gui")));
        X11Tools::endAll({&app});
    }
};

QTEST_GUILESS_MAIN(TstIntents)
#include "tst_intents.moc"
