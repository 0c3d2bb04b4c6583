// An import of a backup cut short in an earlier run (the program killed in
// the middle of it) is undone when the program starts, before the settings
// or any store read their files, and the user reads of it.

#include "app/app_delegate.h"
#include "app/welcome_window.h"
#include "app/windows.h"
#include "backup_fixture.h"
#include "core/backup.h"
#include "core/defaults.h"
#include "core/notices.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/single_instance.h"
#include "core/zip_archive.h"
#include "features/today/today_store.h"
#include "kit/plist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


using namespace BackupFixture;

class TestInterruptedImport final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStartUndoesAnImportCutShortAndSaysSo_data()
    {
        QTest::addColumn<bool>("setUp");
        // Before setup the notice is in the welcome window; after it the
        // Today store starts with the program, and reads the file then.
        QTest::newRow("before setup") << false;
        QTest::newRow("set up, the Today module on") << true;
    }

    void theStartUndoesAnImportCutShortAndSaysSo()
    {
        QFETCH(bool, setUp);
        // The program's stores are one per process: each start in its own.
        if (setUp && !qEnvironmentVariableIsSet("QUELLIX_OWN_START")) {
            QProcess start;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QUELLIX_OWN_START"), QStringLiteral("1"));
            start.setProcessEnvironment(env);
            start.setProcessChannelMode(QProcess::ForwardedChannels);
            start.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("theStartUndoesAnImportCutShortAndSaysSo:") + QString::fromLatin1(QTest::currentDataTag())});
            QVERIFY(start.waitForFinished(300'000));
            QCOMPARE(start.exitStatus(), QProcess::NormalExit);
            QCOMPARE(start.exitCode(), 0);
            return;
        }
        const QString data = Paths::dataDirectory();
        const QString todayFile = data + QStringLiteral("/today.json");
        const QString snippetsFile = data + QStringLiteral("/snippets.json");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString archive = scratch.filePath(QStringLiteral("b.quellixbackup"));
        const Backup::Manifest listing{QStringLiteral("Quellix"), 1, QDateTime::currentDateTimeUtc(),
                                       {QStringLiteral("today.json"), QStringLiteral("snippets.json"), QStringLiteral("settings.plist")}};
        const auto plist = Plist::write(QVariantMap{{QStringLiteral("weather.city"), QStringLiteral("Bern")}});
        QVERIFY(plist);
        QVERIFY(ZipArchive::write(archive,
                                  {{QStringLiteral("manifest.json"), QJsonDocument(listing.toJson().toObject()).toJson()},
                                   {QStringLiteral("today.json"), today(QStringLiteral("aus der Sicherung"))},
                                   {QStringLiteral("snippets.json"), "[ ]"},
                                   {QStringLiteral("settings.plist"), *plist}},
                                  QDateTime::currentDateTimeUtc()));

        // The program's own importer, killed at its first step after which
        // the tasks are those of the archive and the rest is not yet.
        bool mixed = false;
        for (int step = 1; !mixed; ++step) {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(writeFile(todayFile, today(QStringLiteral("meine"))));
            QVERIFY(writeFile(snippetsFile, "[]"));
            Defaults settings(Prefs::suiteName());
            QVariantMap before{{QStringLiteral("weather.city"), QStringLiteral("Chur")}};
            if (setUp) {
                before.insert(QStringLiteral("onboarded"), true);
                before.insert(QStringLiteral("modules"), QStringList{QStringLiteral("today")});
            }
            settings.replaceAll(before);
            QVERIFY(settings.sync());
            QProcess import;
            import.start(QStringLiteral(QUELLIX_BIN_DIR "/interrupted_import"),
                         {QStringLiteral("import"), archive, data, Prefs::suiteName(), QString::number(step)});
            QByteArray said;
            while (!said.contains('\n') && import.waitForReadyRead(60'000))
                said += import.readAllStandardOutput();
            QVERIFY2(said.startsWith("stopped"), said.constData());
            import.kill();
            QVERIFY(import.waitForFinished(60'000));
            mixed = readFile(todayFile) != today(QStringLiteral("meine"));
        }
        QCOMPARE(readFile(snippetsFile), QByteArray("[]"));

        AppDelegate delegate({QStringLiteral("quellix")});
        delegate.didFinishLaunching();
        QVERIFY(delegate.running());
        const QString told = QStringLiteral("Ein Import einer Sicherung wurde unterbrochen. Es gilt wieder der Stand vor dem Import.");
        QCOMPARE(readFile(todayFile), today(QStringLiteral("meine")));
        QCOMPARE(readFile(snippetsFile), QByteArray("[]"));
        QCOMPARE(Prefs::shared().weatherCity(), QStringLiteral("Chur"));
        QVERIFY(Notices::posted().contains(told));
        if (setUp) {
            // What the Today store holds, read as it started: the state
            // before the import, never the mix it would read before the undo.
            QVERIFY(TodayStore::shared().ticking());
            QCOMPARE(TodayStore::shared().data().note, QStringLiteral("meine"));
            delegate.willTerminate();
            return;
        }
        QWidget* window = Windows::window(Windows::Kind::welcome);
        QVERIFY(window);
        auto* welcome = window->findChild<WelcomeView*>();
        QVERIFY(welcome);
        QVERIFY(welcome->notices().contains(told));
        delegate.willTerminate();
        // As the program's end does once its settings are written: the next
        // start (the other case's own process) may run.
        SingleInstance::releaseHeld();
    }
};

QTEST_MAIN(TestInterruptedImport)
#include "tst_interrupted_import.moc"
