// The real program on its own X server, driven from outside as a user would:
// xclip copies, hovering opens the island, the clipboard tile lists the
// texts, and a click on a row puts that text back (xclip reads it).

#include "core/defaults.h"
#include "ui/island_palette.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

QString run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }

/// Moves the pointer as a mouse does (a warp and a one-pixel nudge).
void pointTo(int x, int y)
{
    xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y), QStringLiteral("mousemove_relative"),
             QStringLiteral("--"), QStringLiteral("-1"), QStringLiteral("0")});
}

void xclipCopy(const QByteArray& text)
{
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, text);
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

} // namespace

class TstClipboardRoad final : public QObject {
    Q_OBJECT
    QProcess app;
    QTemporaryDir data;
    QRect screen;

    QImage grab() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 300).toImage();
    }
    bool islandOpen() const { return QColor(grab().pixel(372, 150)).lightness() < 100; }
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
            Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
            suite.set(QStringLiteral("onboarded"), true);
            suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("island"), QStringLiteral("clipboard")});
            suite.set(QStringLiteral("tiles.on"), QStringList{QStringLiteral("clipboard")});
            suite.sync();
        }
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
                                 10000);
    }

    void cleanupTestCase()
    {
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
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        xclipCopy("Erster Text");
        QTest::qWait(300);
        xclipCopy("Zweiter Text");
        QTest::qWait(300);
        pointTo(screen.center().x(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(islandOpen(), 3000);
        // The clipboard tile lives on the "Computer" page, next to home.
        pointTo(screen.center().x(), 60);
        xdotool({QStringLiteral("key"), QStringLiteral("Right")});
        QRect link;
        QTRY_VERIFY_WITH_TIMEOUT(!(link = allLink()).isEmpty(), 3000);
        QTest::qWait(300);
        link = allLink();
        if (!qEnvironmentVariableIsEmpty("QUELLIX_SCREENSHOTS"))
            grab().save(QDir(qEnvironmentVariable("QUELLIX_SCREENSHOTS")).filePath(QStringLiteral("road_tile.png")));
        // Rows lie under the header, newest first, about 22 points apart:
        // the second row is the first text.
        const QPoint secondRow(link.left() - 120, link.bottom() + 4 + 22 + 10);
        pointTo(secondRow.x(), secondRow.y());
        QTest::qWait(200);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(xclipRead(), QStringLiteral("Erster Text"), 3000);
        QVERIFY(app.state() == QProcess::Running);
        pointTo(screen.center().x(), 900);
    }
};

QTEST_MAIN(TstClipboardRoad)
#include "tst_clipboard_road.moc"
