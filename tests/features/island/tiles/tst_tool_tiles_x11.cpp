// The real program on its own X server: the converter answers a typed line
// from a local rates server and Return copies it; "Aufnehmen" and a click on
// the root window copy its colour; the quit-apps tile ends two X clients,
// one asked, one forced; a shortcut button runs its script. Reference
// pictures of the tiles go to tests/data/tiles when asked for.

#include "../island_on_screen.h"
#include "kit/shortcut_button.h"
#include "kit/tile_kind.h"
#include "support/local_http_server.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QStandardPaths>

using namespace IslandOnScreen;
using X11Tools::run;
using X11Tools::waitFor;
using X11Tools::windowsNamed;
using X11Tools::xdotool;

namespace {

QString clipboard()
{
    return run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

} // namespace

class TstToolTilesX11 final : public QObject, private TilePages {
    Q_OBJECT
private:
    Program program;
    LocalHttpServer rates;
    QString ranMarker;

    void reference(const QImage& image, const QRect& card, const char* name)
    {
        TilePages::reference(image.copy(card), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "xclip", "xsetroot", "xeyes", "xmessage"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs xdotool, xclip, xsetroot, xeyes and xmessage (scripts/install-deps.sh)");
        }
        screen = QGuiApplication::primaryScreen()->geometry();
        QFile latest(QStringLiteral(QUELLIX_TEST_DATA "/tiles/frankfurter_latest.json"));
        QVERIFY(latest.open(QIODevice::ReadOnly));
        rates.set(QStringLiteral("/v1/latest"), LocalHttpServer::Answer{200, latest.readAll()});
        program.env.insert(QStringLiteral("APP_FRANKFURTER_URL"), rates.base().toString());

        // One shortcut, a script in the shortcuts folder.
        const QString folder = program.appData(QStringLiteral("Kurzbefehle"));
        QVERIFY(QDir().mkpath(folder));
        ranMarker = program.data.filePath(QStringLiteral("licht-an"));
        QFile script(QDir(folder).filePath(QStringLiteral("Licht an")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + ranMarker.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        {
            Defaults suite(programSuite());
            // The usage tile keeps the KI page in its place before the tools page.
            onlyTiles(suite, Tiles::rawValues(TileSet{TileKind::converter, TileKind::colorPicker, TileKind::shortcuts,
                                                      TileKind::quitApps, TileKind::usage}));
            suite.set(QStringLiteral("island.converterDraft"), QStringLiteral("100 chf in eur"));
            QJsonArray buttons{ShortcutButton::make(QStringLiteral("Licht an"), QStringLiteral("bolt.fill")).toJson()};
            suite.set(QStringLiteral("tiles.shortcuts"), QJsonDocument(buttons).toJson(QJsonDocument::Compact));
            suite.sync();
        }
        run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#FF8000")});
        QVERIFY(program.start());
    }
    void cleanupTestCase() { program.stop(); }

    void converterCopiesTheConversion()
    {
        // The line the user typed last time ("island.converterDraft"): the
        // result from the local rates server, copied by a click on it.
        QList<QRect> shown = openPage(4);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect converter = shown.at(0);
        QVERIFY(rates.received.size() >= 1);
        const QImage page = settled([this] { return grab(); });
        reference(page, converter, "converter.png");
        reference(page, shown.at(1), "color_picker_empty.png");
        // The result line sits above the two caption lines at the bottom.
        clickAt(onScreen(QPoint(converter.left() + 60, converter.bottom() - 42)));
        QVERIFY2(waitFor([] { return clipboard() == QStringLiteral("106.25 EUR"); }, patience), qPrintable(clipboard()));
    }

    void typedLineConvertsAndReturnCopies()
    {
        // Typing into the field as a user does: the answer follows each key,
        // Return copies it.
        QList<QRect> shown = openPage(4);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect converter = shown.at(0);
        clickAt(onScreen(QPoint(converter.left() + 60, converter.top() + 38)));
        QVERIFY2(waitFor(X11Tools::programHasKeyboard), "the island did not take the keyboard");
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("5 km in mi")});
        keep(settled([this] { return grab(); }).copy(converter), "converter_typed.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(waitFor([] { return clipboard() == QStringLiteral("3.107 mi"); }, patience), qPrintable(clipboard()));
    }

    void pickerCopiesTheRootColour()
    {
        QVERIFY(program.app.state() == QProcess::Running);
        QList<QRect> shown = openPage(4);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect picker = shown.at(1);
        clickAt(onScreen(QPoint(picker.left() + 40, picker.bottom() - 24)));
        QString pipette;
        QVERIFY(waitFor([&] { return !(pipette = windowsNamed(QStringLiteral("Quellix Farbpipette")).value(0)).isEmpty(); }, patience));
        // Shown, the pipette takes the keyboard; it takes the click then.
        QVERIFY2(X11Tools::keyboardWith(pipette), qPrintable(QStringLiteral("the keyboard is with window %1").arg(X11Tools::focusWindow())));
        clickAt(QPoint(screen.left() + 40, screen.bottom() - 40));
        QVERIFY(waitFor([] { return clipboard() == QStringLiteral("#FF8000"); }, patience));
        shown = openPage(4);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        reference(settled([this] { return grab(); }), shown.at(1), "color_picker.png");
    }

    void quitAppsEndsOneAskedAndOneForced()
    {
        QProcess eyes, message;
        eyes.start(QStringLiteral("xeyes"), {});
        message.start(QStringLiteral("xmessage"), {QStringLiteral("Bleibt")});
        QVERIFY(eyes.waitForStarted() && message.waitForStarted());
        QVERIFY(waitFor([] {
            return !windowsNamed(QStringLiteral("xmessage")).isEmpty() && !windowsNamed(QStringLiteral("xeyes")).isEmpty();
        }, patience));
        // The computer page: shortcuts, then quit apps.
        const QList<QRect> shown = openPage(2);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect quit = shown.at(1);
        QImage page = settled([this] { return grab(); });
        reference(page, shown.at(0), "shortcuts.png");
        reference(page, quit, "quit_apps.png");
        // Rows by name: xeyes, then xmessage; × then the bolt at the right.
        const int firstRow = quit.top() + 12 + 20 + 4 + 11;
        clickAt(onScreen(QPoint(quit.right() - 12 - 22 - 8 - 11, firstRow)));
        QVERIFY(eyes.waitForFinished(patience));
        QVERIFY(message.state() == QProcess::Running);
        // The list follows: xmessage is the first row now.
        QVERIFY2(waitFor([&] { return grab().copy(quit) != page.copy(quit); }), "the list still shows xeyes");
        settled([this] { return grab(); });
        clickAt(onScreen(QPoint(quit.right() - 12 - 11, firstRow)));
        QString ask;
        QVERIFY(waitFor([&] { return !(ask = X11Tools::windowNamed(QStringLiteral("Xmessage sofort beenden?"))).isEmpty(); }, patience));
        // Keys answer once the question has the keyboard. Return is
        // «Abbrechen»: it never quits a program at once.
        QVERIFY2(waitFor([&] { return X11Tools::focusWindow() == ask; }),
                 qPrintable(QStringLiteral("the keyboard is with window %1").arg(X11Tools::focusWindow())));
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(waitFor([] { return X11Tools::windowNamed(QStringLiteral("Xmessage sofort beenden?")).isEmpty(); }, patience));
        QVERIFY(message.state() == QProcess::Running);
        // Asked again, its own key (Alt+S, «Sofort beenden») quits it.
        settled([this] { return grab(); });
        clickAt(onScreen(QPoint(quit.right() - 12 - 11, firstRow)));
        QVERIFY(waitFor([&] { return !(ask = X11Tools::windowNamed(QStringLiteral("Xmessage sofort beenden?"))).isEmpty(); }, patience));
        QVERIFY2(waitFor([&] { return X11Tools::focusWindow() == ask; }),
                 qPrintable(QStringLiteral("the keyboard is with window %1").arg(X11Tools::focusWindow())));
        xdotool({QStringLiteral("key"), QStringLiteral("alt+s")});
        QVERIFY(message.waitForFinished(5000));
        QCOMPARE(message.exitStatus(), QProcess::CrashExit);
        QVERIFY(program.app.state() == QProcess::Running);
    }

    void shortcutButtonRunsItsScript()
    {
        const QList<QRect> shown = openPage(2);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect shortcuts = shown.at(0);
        clickAt(onScreen(QPoint(shortcuts.left() + 40, shortcuts.top() + 12 + 20 + 8 + 12)));
        QVERIFY(waitFor([this] { return QFile::exists(ranMarker); }, patience));
    }
};

QTEST_MAIN(TstToolTilesX11)
#include "tst_tool_tiles_x11.moc"
