#include "fake_desktop.h"

#include "core/prefs.h"
#include "ui/theme_controller.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

/// The appearance reaches the program's windows always, and the desktop
/// only when asked.
class TstThemeController final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void applies_data();
    void applies();
    void systemFollowsTheDesktopLive();
    void failedSwitchStillSetsWallpaper();

private:
    QTemporaryDir m_dir;
};

void TstThemeController::initTestCase()
{
    fakeDesktop();
    QVERIFY(m_dir.isValid());
}

void TstThemeController::init()
{
    fakeDesktop().calls.clear();
    fakeDesktop().darkModeFailure.clear();
    fakeDesktop().setDarkModeValue(false);
    Prefs::shared().setNightWallpaper(std::nullopt);
    Prefs::shared().setPaperWallpaper(std::nullopt);
}

void TstThemeController::applies_data()
{
    QTest::addColumn<AppTheme>("theme");
    QTest::addColumn<bool>("switchDesktop");
    QTest::addColumn<QString>("wallpaper"); // "" none, "file" existing, "gone" deleted
    QTest::addColumn<bool>("windowsDark");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("night at start leaves the desktop") << AppTheme::night << false << "file" << true << QStringList();
    QTest::newRow("system never switches the desktop") << AppTheme::system << true << "file" << false << QStringList();
    QTest::newRow("paper without wallpaper") << AppTheme::paper << true << "" << false << QStringList{"light"};
    QTest::newRow("night with wallpaper") << AppTheme::night << true << "file" << true << QStringList{"dark", "wallpaper @"};
    QTest::newRow("night with deleted wallpaper") << AppTheme::night << true << "gone" << true << QStringList{"dark"};
}

void TstThemeController::applies()
{
    QFETCH(AppTheme, theme);
    QFETCH(bool, switchDesktop);
    QFETCH(QString, wallpaper);
    QFETCH(bool, windowsDark);
    QFETCH(QStringList, calls);
    const QString path = m_dir.filePath(QStringLiteral("bild.png"));
    if (!wallpaper.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        if (wallpaper == u"gone")
            QVERIFY(QFile::remove(path));
        Prefs::shared().setNightWallpaper(path);
        Prefs::shared().setPaperWallpaper(std::nullopt);
    }
    ThemeController().apply(theme, switchDesktop);
    QCOMPARE(ThemeController::windowsAreDark(), windowsDark);
    calls.replaceInStrings(QStringLiteral("@"), path);
    QCOMPARE(fakeDesktop().calls, calls);
}

void TstThemeController::systemFollowsTheDesktopLive()
{
    ThemeController().apply(AppTheme::system, false);
    QVERIFY(!ThemeController::windowsAreDark());
    fakeDesktop().setDarkModeValue(true);
    QVERIFY(ThemeController::windowsAreDark());
    // A fixed appearance stops following.
    ThemeController().apply(AppTheme::paper, false);
    fakeDesktop().setDarkModeValue(false);
    fakeDesktop().setDarkModeValue(true);
    QVERIFY(!ThemeController::windowsAreDark());
}

void TstThemeController::failedSwitchStillSetsWallpaper()
{
    const QString path = m_dir.filePath(QStringLiteral("papier.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Prefs::shared().setPaperWallpaper(path);
    fakeDesktop().darkModeFailure = DesktopSettings::darkModeFailedText();
    ThemeController().apply(AppTheme::paper, true);
    QCOMPARE(fakeDesktop().calls, (QStringList{"light", "wallpaper " + path}));
    // The wallpaper that followed does not hide the failed switch.
    QCOMPARE(fakeDesktop().message(), DesktopSettings::darkModeFailedText());
    QVERIFY(!ThemeController::windowsAreDark());
    // Applying a wallpaper directly checks the file the same way.
    fakeDesktop().calls.clear();
    ThemeController().applyWallpaper(std::nullopt);
    ThemeController().applyWallpaper(m_dir.filePath(QStringLiteral("fehlt.png")));
    QVERIFY(fakeDesktop().calls.isEmpty());
}

QTEST_MAIN(TstThemeController)
#include "tst_theme_controller.moc"
