// What the foundation found wrong with the user's files reaches the user
// once: in the welcome window before setup, on the island afterwards.

#include "app/app_delegate.h"
#include "app/welcome_window.h"
#include "app/windows.h"
#include "core/defaults.h"
#include "core/notices.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/island/island_model.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

class TestStartNotices final : public QObject {
    Q_OBJECT

    QString m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // A folder where the settings file belongs, before anything reads it.
        m_settings = Defaults::directory() + QLatin1Char('/') + Prefs::suiteName() + QStringLiteral(".json");
        QVERIFY(QDir().mkpath(m_settings));
    }

    void unreadableSettingsAreToldInTheWelcomeWindowThenOnTheIsland()
    {
        AppDelegate delegate({QStringLiteral("quellix")});
        delegate.didFinishLaunching();
        QVERIFY(delegate.running());
        QVERIFY(!Prefs::shared().onboarded());
        // A toast asked for while the island is not on the screen waits for
        // it, its time not yet begun.
        const Toast early(QStringLiteral("hand.raised"), QStringLiteral("Früh gefragt"), false);
        Toasts::show(early, 30);
        QVERIFY(!IslandModel::shared().toast());

        QWidget* window = Windows::window(Windows::Kind::welcome);
        QVERIFY(window);
        auto* welcome = window->findChild<WelcomeView*>();
        QVERIFY(welcome);
        QCOMPARE(welcome->notices().size(), 1);
        QVERIFY(welcome->notices().constFirst().contains(m_settings));
        auto* label = welcome->findChild<QLabel*>(QStringLiteral("notice"));
        QVERIFY(label && label->isVisibleTo(welcome));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        if (const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS"); !folder.isEmpty())
            window->grab().save(QDir(folder).filePath(QStringLiteral("welcome-notice.png")));

        // Setup goes on in memory; the folder is never written over.
        Prefs::shared().setOnboarded(true);
        Prefs::shared().set(Module::island, true);
        Windows::close(Windows::Kind::welcome);
        QTRY_VERIFY_WITH_TIMEOUT(!Windows::isOpen(Windows::Kind::welcome), patience);
        // The island's window is there: the toast shows now.
        QTRY_VERIFY_WITH_TIMEOUT(IslandModel::shared().toast(), patience);
        QCOMPARE(IslandModel::shared().toast()->text, early.text);
        QVERIFY(IslandModel::shared().onScreen());
        Notices::post(QStringLiteral("Die Datei «today.json» liess sich nicht lesen."));
        QVERIFY(IslandModel::shared().toast());
        QCOMPARE(IslandModel::shared().toast()->text, QStringLiteral("Die Datei «today.json» liess sich nicht lesen."));
        QVERIFY(IslandModel::shared().toast()->warm);
        delegate.willTerminate();
        QVERIFY(QFileInfo(m_settings).isDir());
        QVERIFY(QDir(m_settings).isEmpty());
    }
};

QTEST_MAIN(TestStartNotices)
#include "tst_start_notices.moc"
