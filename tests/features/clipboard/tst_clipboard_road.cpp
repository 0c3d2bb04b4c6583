// The real program on its own X server, driven from outside as a user would:
// xclip copies, hovering opens the island, the clipboard tile lists the
// texts and a click on a row puts that text back (xclip reads it); two
// applications brought to the front in turn order the recent-apps tile, and
// a click on an icon brings its window back; with direct paste on, the hot
// key, a search and Return paste into the window that had the keyboard.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "x11_tools.h"
#include "ui/island_palette.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using X11Tools::pointTo;
using X11Tools::run;
using X11Tools::activeWindow;
using X11Tools::xdotool;

/// Copies the text as an editor does and returns once the program has read
/// it: the owner (it keeps the clipboard until the next copy takes it)
/// reports the program's request for the text after the one for its formats.
std::shared_ptr<QProcess> copyRead(const QString& text)
{
    // Ended with the test that made the copy.
    auto owner = std::shared_ptr<QProcess>(new QProcess, [](QProcess* p) {
        X11Tools::endAll({p});
        delete p;
    });
    owner->start(QStringLiteral(QUELLIX_BIN_DIR "/clip_owner"), {QStringLiteral("text"), text});
    QByteArray said;
    const bool read = X11Tools::waitFor([&] {
        said += owner->readAll();
        for (const QByteArray& line : said.split('\n'))
            if (line.startsWith("asked ") && line != "asked TARGETS")
                return true;
        return false;
    }, patience);
    if (!read)
        qWarning("the program never read the copy \"%s\" (the owner said: %s)", qPrintable(text), said.constData());
    return read ? owner : nullptr;
}

QString xclipRead()
{
    return run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

/// A light window under the island, so the open island shows as dark.
class Backdrop final : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(250, 250, 250));
        setPalette(p);
    }
};

/// The one visible window of an application instance, or nothing.
QString windowOf(const QString& instance)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                                           QStringLiteral("^") + instance + QStringLiteral("$")})
        .trimmed()
        .section(QLatin1Char('\n'), 0, 0);
}

/// An installed application: a desktop entry with its window class and a
/// one-colour icon, so the test can find it on screen.
void install(const QString& instance, const QString& name, const QColor& colour)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QDir().mkpath(data + QStringLiteral("/applications"));
    QDir().mkpath(data + QStringLiteral("/icons"));
    const QString icon = data + QStringLiteral("/icons/") + instance + QStringLiteral(".png");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    image.save(icon);
    QFile entry(data + QStringLiteral("/applications/") + instance + QStringLiteral(".desktop"));
    entry.open(QIODevice::WriteOnly);
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true\nIcon=%2\nStartupWMClass=%3\n")
                    .arg(name, icon, instance)
                    .toUtf8());
}

/// The centre of the pixels of this colour in the picture, or nothing.
std::optional<QPoint> find(const QImage& image, const QColor& colour, int fromY)
{
    QRect box;
    for (int y = fromY; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 24)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box.width() >= 8 ? std::optional<QPoint>(box.center()) : std::nullopt;
}

const QColor notesColour(224, 27, 36);
const QColor calculatorColour(46, 194, 126);

} // namespace

class TstClipboardRoad final : public QObject {
    Q_OBJECT
    QProcess app;
    QTemporaryDir data;
    QRect screen;
    QList<std::shared_ptr<QProcess>> apps;

    /// Starts an application window and waits until it is mapped.
    QString startApp(const QString& instance, const QString& title)
    {
        auto p = std::shared_ptr<QProcess>(new QProcess, [](QProcess* q) {
            q->kill();
            q->waitForFinished();
            delete q;
        });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RESOURCE_NAME"), instance);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QUELLIX_BIN_DIR "/app_window"), {instance, title});
        apps << p;
        QString id;
        if (!QTest::qWaitFor([&] { return !(id = windowOf(instance)).isEmpty(); }, patience))
            qWarning("no window of %s", qPrintable(instance));
        return id;
    }
    void openMacPage()
    {
        pointTo(screen.center().x(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(islandOpen(), patience);
        // The tiles live on the "Computer" page, next to home; the island
        // opens on the page it showed last.
        pointTo(screen.center().x(), 60);
        // Each key once the page before it has come to rest; the link is
        // found where the page stands still.
        X11Tools::settled([this] { return grab(); });
        for (const char* key : {"Left", "Left", "Right"}) {
            if (!allLink().isEmpty())
                break;
            xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
            X11Tools::settled([this] { return grab(); });
        }
        QTRY_VERIFY_WITH_TIMEOUT(!allLink().isEmpty(), patience);
        X11Tools::settled([this] { return grab(); });
    }
    void closeIsland()
    {
        pointTo(screen.center().x(), 900);
        QTRY_VERIFY_WITH_TIMEOUT(!islandOpen(), patience);
    }

    QImage grab() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 300).toImage();
    }
    bool islandOpen() const { return X11Tools::panelCovers(grab(), QPoint(372, 150)); }
    /// Where the clipboard tile's "Alle" link is drawn (screen coordinates),
    /// found by its accent colour below the island's band.
    QRect allLink() const
    {
        const QImage image = grab();
        const QColor accent = IslandPalette::notch().accentText;
        QRect box;
        for (int y = 40; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) < 60)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box.translated(screen.center().x() - 372, 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "xclip"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs xdotool and xclip (scripts/install-deps.sh)");
        }
        screen = QGuiApplication::primaryScreen()->geometry();
        {
            // Onboarded, with the island, the clipboard and its tile.
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("clipboard")});
            suite.set(QStringLiteral("tiles.on"), QStringList{QStringLiteral("clipboard"), QStringLiteral("recentApps")});
            suite.set(QStringLiteral("clipboard.directPaste"), true);
            suite.sync();
        }
        install(QStringLiteral("notizen"), QStringLiteral("Notizen"), notesColour);
        install(QStringLiteral("rechner"), QStringLiteral("Rechner"), calculatorColour);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--name"), QStringLiteral("^Quellix Insel$")})
                                      .trimmed()
                                      .isEmpty(),
                                 patience);
    }

    void cleanupTestCase()
    {
        apps.clear();
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(3000)) {
            app.kill();
            app.waitForFinished(3000);
        }
    }

    void copiedTextGoesBackFromTheTile()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 320);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        // Each copy is read before the next one takes the clipboard.
        const auto first = copyRead(QStringLiteral("Erster Text"));
        QVERIFY(first);
        const auto second = copyRead(QStringLiteral("Zweiter Text"));
        QVERIFY(second);
        openMacPage();
        const QRect link = allLink();
        // Rows lie under the header, newest first, about 22 points apart:
        // the second row is the first text.
        const QPoint secondRow(link.left() - 120, link.bottom() + 4 + 22 + 10);
        X11Tools::clickAt(secondRow);
        QTRY_COMPARE_WITH_TIMEOUT(xclipRead(), QStringLiteral("Erster Text"), patience);
        QVERIFY(app.state() == QProcess::Running);
        closeIsland();
    }

    void recentAppsFollowTheFront()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 320);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        const QString notes = startApp(QStringLiteral("notizen"), QStringLiteral("Notizen"));
        const QString calculator = startApp(QStringLiteral("rechner"), QStringLiteral("Rechner"));
        QVERIFY(!notes.isEmpty() && !calculator.isEmpty());
        QVERIFY(X11Tools::activate(notes));
        QVERIFY(X11Tools::activate(calculator));
        backdrop.raise();
        openMacPage();
        std::optional<QPoint> notesIcon, calculatorIcon;
        QTRY_VERIFY_WITH_TIMEOUT((notesIcon = find(grab(), notesColour, 40)) && (calculatorIcon = find(grab(), calculatorColour, 40)), patience);
        // The real island with both tiles, for people to look at.
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            grab().save(QStringLiteral(QUELLIX_TEST_DATA "/clipboard/island_tiles.png"));
        // Newest first: the calculator, then the notes, side by side.
        QVERIFY(calculatorIcon->x() < notesIcon->x());
        QCOMPARE(calculatorIcon->y(), notesIcon->y());
        const QPoint at = *notesIcon + QPoint(screen.center().x() - 372, 0);
        X11Tools::clickAt(at);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), notes, patience);
        closeIsland();
    }

    void directPasteIntoTheWindowBefore()
    {
        QLineEdit editor;
        editor.setWindowTitle(QStringLiteral("Editor"));
        editor.resize(400, 40);
        editor.move(screen.center().x() - 200, 500);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor, patience));
        QVERIFY(X11Tools::activate(QString::number(editor.winId())));
        QTRY_VERIFY_WITH_TIMEOUT(editor.hasFocus(), patience);
        const auto copied = copyRead(QStringLiteral("Zum Einfügen"));
        QVERIFY(copied);
        // The clipboard hot key opens the window, the search finds the entry,
        // Return pastes it where the user was. A busy machine may take a while
        // to hand the key on.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+v")});
        QString clipboardWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(clipboardWindow = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                                      QStringLiteral("--name"), QStringLiteral("^Zwischenablage$")})
                                                     .trimmed())
                                      .isEmpty(),
                                 patience);
        const QString palette = clipboardWindow.section(QLatin1Char('\n'), 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), palette, patience);
        // The search once the window is drawn, Return once the list shows
        // what it found (the first row before the search is another text).
        const QRect area = X11Tools::screenRect(palette);
        const QImage opened = X11Tools::settled([&area] { return X11Tools::grabScreen(area); });
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Erster")});
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::grabScreen(area) != opened; }), "the palette did not show the search");
        X11Tools::settled([&area] { return X11Tools::grabScreen(area); });
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(editor.text(), QStringLiteral("Erster Text"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), QString::number(editor.winId()), patience);
    }
};

QTEST_MAIN(TstClipboardRoad)
#include "tst_clipboard_road.moc"
