// The application as a user meets it the first time: a fresh settings
// suite, the welcome window, a profile chosen and "Quellix starten".

#include "app/app_delegate.h"
#include "app/coordinator.h"
#include "app/menu_bar_content.h"
#include "app/welcome_window.h"
#include "app/windows.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "kit/module_profile.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

QPushButton* button(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text || b->accessibleName() == text)
            return b;
    }
    return nullptr;
}

/// Writes a picture for people to look at when QUELLIX_SCREENSHOTS names a folder.
void keep(const QPixmap& picture, const char* name)
{
    const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(QString::fromLatin1(name)));
}

} // namespace

class TestFirstRun final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void welcomeThenChosenModulesRun()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
        qunsetenv("WAYLAND_DISPLAY");
        Prefs& prefs = Prefs::shared();
        QVERIFY(!prefs.onboarded());
        // The sealed test home has no autostart entry: launch at login reads off.

        AppDelegate delegate({QStringLiteral("quellix")});
        delegate.didFinishLaunching();
        QVERIFY(delegate.running());
        QVERIFY(Coordinator::shared().started());
        QVERIFY(Coordinator::shared().running().isEmpty());

        QWidget* window = Windows::window(Windows::Kind::welcome);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, patience));
        QCOMPARE(window->windowTitle(), QStringLiteral("Willkommen bei Quellix"));
        QTest::qWait(100);
        keep(window->grab(), "welcome.png");
        // Nothing is registered before the setup is done.
        QVERIFY(HotKeys::shared().unavailable().isEmpty());

        button(window, QStringLiteral("Weiter"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(button(window, ModuleProfile(ModuleProfile::productivity).title()), patience);
        button(window, ModuleProfile(ModuleProfile::productivity).title())->click();
        QTest::qWait(100);
        keep(window->grab(), "welcome-selection.png");
        button(window, QStringLiteral("Weiter"))->click();
        button(window, QStringLiteral("Weiter"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(button(window, QStringLiteral("Quellix starten")), patience);
        QTest::qWait(100);
        keep(window->grab(), "welcome-ready.png");
        button(window, QStringLiteral("Quellix starten"))->click();

        const ModuleSet chosen = ModuleProfile(ModuleProfile::productivity).modules();
        QCOMPARE(prefs.modules(), chosen);
        QVERIFY(prefs.onboarded());
        QCOMPARE(Coordinator::shared().running(), chosen);
        QTRY_VERIFY_WITH_TIMEOUT(!Windows::isOpen(Windows::Kind::welcome), patience);

        // The tray menu now offers the chosen modules.
        MenuBarContent content;
        QMenu menu;
        content.build(&menu);
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        QVERIFY(!texts.contains(QStringLiteral("Quellix einrichten…")));
        QVERIFY(texts.contains(QStringLiteral("Werkzeug-Einstellungen")));
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu, patience));
        QTest::qWait(100);
        keep(menu.grab(), "tray-menu.png");
        menu.close();
        delegate.willTerminate();
    }
};

QTEST_MAIN(TestFirstRun)
#include "tst_first_run.moc"
