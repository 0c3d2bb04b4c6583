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
#include "core/zip_archive.h"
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
    void theStartUndoesAnImportCutShortAndSaysSo()
    {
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
            settings.replaceAll({{QStringLiteral("weather.city"), QStringLiteral("Chur")}});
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
        // Before setup the notice is in the welcome window.
        QWidget* window = Windows::window(Windows::Kind::welcome);
        QVERIFY(window);
        auto* welcome = window->findChild<WelcomeView*>();
        QVERIFY(welcome);
        QVERIFY(welcome->notices().contains(told));
        delegate.willTerminate();
    }
};

QTEST_MAIN(TestInterruptedImport)
#include "tst_interrupted_import.moc"
