#include "full_disk.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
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

    void helpListsTheIntents()
    {
        const Result r = intent({});
        QCOMPARE(r.status, 0);
        // Umlauts as they are, the eight intents, "Quellix fragen" first.
        QVERIFY2(r.out.contains(QStringLiteral("Aufgabe hinzufügen")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Insel öffnen")), qPrintable(r.out));
        const QStringList names{"ask", "task", "event", "focus", "timer", "island", "windows", "screenshot"};
        qsizetype at = 0;
        for (const QString& name : names) {
            at = r.out.indexOf(QStringLiteral("\n  ") + name + QLatin1Char(' '), at);
            QVERIFY2(at > 0, qPrintable(name));
        }
        QVERIFY(r.out.contains(QStringLiteral("Quellix fragen")));
    }

    void timerThroughTheRunningCopy()
    {
        // The assistant's model: the tests' scripted server.
        QProcess model;
        model.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        model.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUELLIX_TEST_DATA "/assistant/fake_model_server.py")});
        QVERIFY(model.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(model.canReadLine(), patience);
        const int port = model.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        QTemporaryDir data;
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data.path());
        env.insert(QStringLiteral("APP_MODEL_URL"), QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(app.waitForStarted());
        const QStringList timer25{QStringLiteral("timer"), QStringLiteral("--minutes"), QStringLiteral("25")};
        Result r;
        // The bus name is taken once the program has wired its services.
        QVERIFY2(X11Tools::waitFor([&] { return (r = intent(timer25)).status == 0; }, patience), qPrintable(r.err));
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
        // A task that cannot be saved is not confirmed (a folder stands where
        // the file goes, so every write fails).
        const QString today = data.filePath(QStringLiteral("today.json"));
        QVERIFY(QFile::exists(today));
        QVERIFY(QFile::remove(today) && QDir().mkdir(today));
        r = intent({QStringLiteral("task"), QStringLiteral("--title"), QStringLiteral("Brot")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("«Brot» wurde nicht gesichert: dort liegt ein Ordner. Die Aufgabe steht nicht auf der Liste.\n"));
        QVERIFY(r.out.isEmpty());
        QVERIFY(QDir().rmdir(today));

        // "Quellix fragen": one answer, from a session of its own, on the
        // command line and on the bus.
        r = intent({QStringLiteral("ask"), QStringLiteral("Wie viele Tage hat eine Woche?")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("Eine Woche hat 7 Tage.\n"));
        r = intent({QStringLiteral("ask"), QStringLiteral("--question"), QStringLiteral("   ")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("Was möchtest du wissen?\n"));
        const QString asked = X11Tools::run(QStringLiteral("gdbus"), {"call", "--session", "--dest", "ch.tarnwick.quellix", "--object-path",
                                                                     "/ch/tarnwick/quellix", "--method", "ch.tarnwick.quellix.Intents.AskAssistant",
                                                                     "Wie viele Tage hat eine Woche?"});
        QVERIFY2(asked.contains(QStringLiteral("Eine Woche hat 7 Tage.")), qPrintable(asked));
        // What the endpoint says reaches the terminal as text only: no
        // escape sequence or control character of its own gets through.
        r = intent({QStringLiteral("ask"), QStringLiteral("Antworte mit Steuerzeichen")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("Titel␛]0;gekapert␇ Bild␛[2J Link␛]8;;https://example.invalid/␛\\hier␛]8;;␛\\ C1⟨U+009B⟩31m DEL␡ Ende\n"));

        // An intent that did nothing ends with an error and the reason: no
        // window to arrange on this desktop.
        r = intent({QStringLiteral("windows")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("Keine Fenster in der Reihe.\n"));
        QVERIFY(r.out.isEmpty());
        // A screenshot the user cancels (Escape in the area's overlay) saves
        // nothing, and the caller hears so.
        QProcess shot;
        shot.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"),
                   {QStringLiteral("--intent"), QStringLiteral("screenshot"), QStringLiteral("--mode"), QStringLiteral("area")});
        QVERIFY(shot.waitForStarted());
        QVERIFY(X11Tools::waitFor([&shot] {
            X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            return shot.state() == QProcess::NotRunning || shot.waitForFinished(100);
        }));
        QCOMPARE(shot.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(shot.readAllStandardError()), QStringLiteral("Abgebrochen, kein Bildschirmfoto.\n"));
        QVERIFY(shot.readAllStandardOutput().isEmpty());

        // The client loads no GUI library.
        QProcessEnvironment debug = QProcessEnvironment::systemEnvironment();
        debug.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        r = intent(timer25, debug);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.err.contains(QStringLiteral("libQt6Gui")) && !r.err.contains(QStringLiteral("libQt6Widgets")));
        QVERIFY(!r.err.contains(QStringLiteral("libquellix_gui")));
        X11Tools::endAll({&app, &model});
    }

    void aFullDiskConfirmsNoTaskAndKeepsTheOthers()
    {
        // The data folder on a small file system of its own, full after
        // five tasks.
        if (const char* why = FullDisk::sessionBusRefused())
            QSKIP(why);
        QUELLIX_RUN_ON_FULL_DISK(4096);
        const QString data = FullDisk::folder() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(data));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data);
        QProcess app;
        const auto start = [&] {
            app.setProcessEnvironment(env);
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
            return app.waitForStarted();
        };
        const auto add = [&env](const QString& title) { return intent({QStringLiteral("task"), QStringLiteral("--title"), title}, env); };
        const auto titles = [&data] {
            QFile f(data + QStringLiteral("/today.json"));
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            QStringList found;
            for (int i = 1; i <= 7; ++i)
                if (bytes.contains(QStringLiteral("voll-task-%1").arg(i).toUtf8()))
                    found << QString::number(i);
            return found;
        };
        QVERIFY(start());
        Result r;
        // The bus name is taken once the program has wired its services.
        QVERIFY2(X11Tools::waitFor([&] { return (r = add(QStringLiteral("voll-task-1"))).status == 0; }, patience), qPrintable(r.err));
        for (int i = 2; i <= 5; ++i) {
            r = add(QStringLiteral("voll-task-%1").arg(i));
            QCOMPARE(r.out, QStringLiteral("«voll-task-%1» ist auf der Liste.\n").arg(i));
        }
        QCOMPARE(titles(), (QStringList{"1", "2", "3", "4", "5"}));
        QFile today(data + QStringLiteral("/today.json"));
        QVERIFY(today.open(QIODevice::ReadOnly));
        const QByteArray five = today.readAll();
        today.close();

        QVERIFY(FullDisk::fill(FullDisk::folder()));
        r = add(QStringLiteral("voll-task-6"));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("«voll-task-6» wurde nicht gesichert: kein Platz auf dem Datenträger. Die Aufgabe steht "
                                       "nicht auf der Liste.\n"));
        QVERIFY(r.out.isEmpty());
        QVERIFY(today.open(QIODevice::ReadOnly));
        QCOMPARE(today.readAll(), five);
        today.close();
        X11Tools::endAll({&app});

        // Room again and a new start: the five are there, the sixth never was.
        QVERIFY(QFile::remove(FullDisk::folder() + QStringLiteral("/fill")));
        QVERIFY(start());
        QVERIFY2(X11Tools::waitFor([&] { return (r = add(QStringLiteral("voll-task-7"))).status == 0; }, patience), qPrintable(r.err));
        QCOMPARE(titles(), (QStringList{"1", "2", "3", "4", "5", "7"}));
        QVERIFY(QDir(data).entryList({QStringLiteral("today.json.unreadable-*")}).isEmpty());
        X11Tools::endAll({&app});
    }
};

QTEST_GUILESS_MAIN(TstIntents)
#include "tst_intents.moc"
