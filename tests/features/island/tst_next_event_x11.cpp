// The real program with an Evolution Data Server calendar on its session
// bus: a meeting starting soon shows on the island's next-event tile, and
// "Beitreten" hands its https link to the desktop's opener.

#include "features/island/island_on_screen.h"
#include "kit/tile_kind.h"
#include "support/eds_session.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

using namespace IslandOnScreen;

namespace {

QByteArray stamp(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

/// The join button: an accent capsule wider than high, of about 24 points.
std::optional<QRect> pill(const QImage& image)
{
    for (const QRect& r : accentAreas(image)) {
        if (r.width() > r.height() * 2 && r.height() >= 18 && r.height() <= 32)
            return r;
    }
    return std::nullopt;
}

} // namespace

class TstNextEventX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;
    QTemporaryDir opener;

    QImage grab()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 260).toImage();
    }
    QString opened() const
    {
        QFile f(opener.filePath(QStringLiteral("opened")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool (scripts/install-deps.sh)");
        if (const QString why = EdsSession::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(20 * 60);
        QVERIFY(EdsSession::addSource(QStringLiteral("quellix-e2e"), QStringLiteral("Arbeit"), QStringLiteral("#3465a4"),
                                      false,
                                      "BEGIN:VEVENT\nUID:soon\nSUMMARY:Kundentermin\nDTSTART:" + stamp(start) +
                                          "\nDTEND:" + stamp(start.addSecs(1800)) +
                                          "\nLOCATION:Online https://firma.zoom.us/j/5550001?pwd=e2e\nEND:VEVENT\n"));
        // The desktop's opener, replaced by a script that notes the address.
        const QString script = opener.filePath(QStringLiteral("xdg-open"));
        QVERIFY(EdsSession::write(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program.env.insert(QStringLiteral("PATH"), opener.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        program.env.remove(QStringLiteral("BROWSER"));
        program.env.remove(QStringLiteral("DEFAULT_BROWSER"));
        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("tiles.on"), Tiles::rawValues(TileSet{TileKind::nextEvent}));
            suite.sync();
        }
        QVERIFY(program.start());
    }
    void cleanupTestCase() { program.stop(); }

    void joinOpensTheMeetingLink()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        pointTo(screen.center().x(), 0);
        // Opening shows the tile, which loads the calendar; the store starts
        // on the bus at that first request.
        std::optional<QRect> button;
        QVERIFY2(QTest::qWaitFor([&] { return (button = pill(grab())).has_value(); }, 30'000),
                 "no join button on the open island");
        pointTo(screen.center().x(), 18);
        const QImage page = settled([this] { return grab(); });
        keep(page, "next_event.png");
        const QList<QRect> cards = TilePages::cards(page);
        QVERIFY2(!cards.isEmpty(), qPrintable(TilePages::describe(cards)));
        TilePages::reference(page.copy(cards.at(0)), "next_event_join.png");
        // Title and time lines: light text above the button.
        int light = 0;
        for (int y = std::max(0, button->top() - 80); y < button->top(); ++y)
            for (int x = button->left(); x < button->left() + 100 && x < page.width(); ++x)
                light += QColor(page.pixel(x, y)).lightness() > 180 ? 1 : 0;
        QVERIFY2(light > 40, "no title above the join button");

        clickAt(pill(page)->center() + QPoint(screen.center().x() - 372, 0));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringLiteral("https://firma.zoom.us/j/5550001?pwd=e2e"), 10'000);
        QVERIFY(program.app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TstNextEventX11)
#include "tst_next_event_x11.moc"
