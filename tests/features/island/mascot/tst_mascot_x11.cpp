// Starts the real program on its own X server and sound server and meets
// the mascot as a user does: the face that peeks out below the closed notch
// while the pointer rests on it; then, with the island open, where it hangs,
// and that a click on it cries on the speakers and sends up hearts.

#include "features/island/island_on_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

using namespace IslandOnScreen;

namespace {

bool pink(QRgb c)
{
    const QColor q(c);
    return std::abs(q.red() - 210) < 22 && std::abs(q.green() - 55) < 22 && std::abs(q.blue() - 117) < 22;
}

bool dark(QRgb c)
{
    return QColor(c).lightness() < 100;
}

} // namespace

class TstMascotX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;

    QImage grab()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 320).toImage();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "parec", "pactl"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs xdotool, parec and pactl (scripts/install-deps.sh)");
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test's own sound server");
        screen = QGuiApplication::primaryScreen()->geometry();
        program.mascot = true;
        QVERIFY(program.start());
    }

    void cleanupTestCase() { program.stop(); }

    void faceBelowClosedNotch()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 320);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        // Where the face can show: the middle below the notch.
        const QRect below(372 - 40, 20, 80, 70);
        auto pinkBox = [&](const QImage& image) {
            QRect box;
            for (int y = below.top(); y <= below.bottom(); ++y)
                for (int x = below.left(); x <= below.right(); ++x)
                    if (pink(image.pixel(x, y)))
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        pointTo(screen.center().x() - 300, 200);
        QVERIFY(pinkBox(settled([this] { return grab(); })).isEmpty());

        // The pointer rests on the notch, below the edge that opens the
        // island: the face slides out below it and the island stays closed.
        pointTo(screen.center().x(), 12);
        QImage peek;
        QVERIFY2(QTest::qWaitFor([&] { return pinkBox(grab()).width() >= 36; }, patience), "no face below the notch");
        // Its box starts 7 pt below the notch, one above the lower edge of
        // the pill (which grows by 8 under the pointer), and is 38 high; the
        // body ends 3 above the box's lower edge, give or take its bob (a
        // point or so). It has slid in once a picture shows it there.
        QRect face;
        int boxTop = 0;
        const auto slidIn = [&] {
            peek = grab();
            face = pinkBox(peek);
            int pillBottom = 0;
            while (pillBottom < 40 && dark(peek.pixel(372 - 30, pillBottom)))
                ++pillBottom;
            boxTop = pillBottom - 1;
            return face.top() >= boxTop - 1 && std::abs(face.bottom() - (boxTop + 35)) <= 3;
        };
        QVERIFY2(QTest::qWaitFor(slidIn, patience),
                 qPrintable(QStringLiteral("box from %1, face %2…%3").arg(boxTop).arg(face.top()).arg(face.bottom())));
        keep(peek, "peeking.png");
        QVERIFY2(std::abs(face.center().x() - 372) <= 2, qPrintable(QStringLiteral("face at x %1").arg(face.center().x())));
        QVERIFY2(face.width() >= 36 && face.width() <= 46, qPrintable(QString::number(face.width())));
        QVERIFY(!dark(peek.pixel(372, 150)));

        // The pointer leaves: the face goes, the desktop shows again.
        pointTo(screen.center().x() - 300, 200);
        auto bare = [&](const QImage& image) {
            for (int y = boxTop + 2; y < boxTop + 38; ++y)
                for (int x = 372 - 23; x < 372 + 23; ++x)
                    if (!isBackdrop(image.pixel(x, y)))
                        return false;
            return true;
        };
        const bool gone = QTest::qWaitFor([&] { return bare(grab()); }, patience);
        keep(grab(), "peeking_gone.png");
        QVERIFY2(gone, "the face stays");
        QVERIFY(pinkBox(grab()).isEmpty());
        QCOMPARE(backdrop.presses, 0);
    }

    void clickCriesAndSendsHearts()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 320);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        // A click on the pill opens the island with the keyboard: it stays
        // open while the pointer goes to the mascot.
        pointTo(screen.center().x(), 15);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(dark(grab().pixel(372, 150)), patience);
        pointTo(screen.center().x(), 60);
        // The island at rest; Brisko below its trailing corner bobs on, so
        // only the part left of him is watched (his checks allow the bob).
        settled([this] { return grab().copy(0, 0, 560, 260); });
        const QImage open = grab();

        keep(open, "mascot.png");
        // The open content's bottom edge in the middle, and its trailing
        // edge well above the rounded corner.
        // Down to the first of six light rows: the tile strip's thin scroll
        // bar inside the content does not end it.
        int bottom = 150;
        for (int light = 0; bottom < open.height() && light < 6; ++bottom)
            light = dark(open.pixel(372, bottom)) ? 0 : light + 1;
        bottom -= 6;
        int trailing = open.width() - 1;
        while (trailing > 372 && !dark(open.pixel(trailing, bottom - 60)))
            --trailing;
        // The mascot's pink below that edge.
        QRect face;
        for (int y = bottom; y < std::min(open.height(), bottom + 60); ++y)
            for (int x = 372; x < open.width(); ++x)
                if (pink(open.pixel(x, y)))
                    face |= QRect(x, y, 1, 1);
        QVERIFY2(!face.isEmpty(), "no mascot below the island");
        // Centred 47 pt in from the trailing corner, the body's lower edge
        // 27 pt below the bottom (centre 11 below, half the body's 32).
        QVERIFY2(std::abs(face.center().x() - (trailing + 1 - 47)) <= 3,
                 qPrintable(QStringLiteral("face %1, edge %2").arg(face.center().x()).arg(trailing)));
        QVERIFY2(std::abs(face.bottom() - (bottom + 27)) <= 3,
                 qPrintable(QStringLiteral("face bottom %1, island bottom %2").arg(face.bottom()).arg(bottom)));

        // Listen to the speakers from before the click.
        QProcess listen;
        listen.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("quellix_a.monitor"),
                                              QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                                              QStringLiteral("--rate=44100"), QStringLiteral("--channels=1")});
        QVERIFY(listen.waitForStarted(3000));
        QByteArray heard;
        auto loudest = [&] {
            heard += listen.readAllStandardOutput();
            float peak = 0;
            const auto* s = reinterpret_cast<const float*>(heard.constData());
            for (qsizetype i = 0; i < heard.size() / qsizetype(sizeof(float)); ++i)
                peak = std::max(peak, std::abs(s[i]));
            return peak;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard.size() + listen.bytesAvailable() > 0, patience);
        QVERIFY(loudest() < 0.01f);

        const int faceX = face.center().x();
        const QPoint at(screen.center().x() - 372 + faceX, bottom + 14);
        clickAt(at);
        // Hearts rise over the dark island above the head, for under a second.
        const int head = face.bottom() - 35;
        const QRect above(faceX - 45, head - 44, 90, 38);
        QImage hearts;
        const bool seen = QTest::qWaitFor(
            [&] {
                const QImage now = grab();
                int n = 0;
                for (int y = std::max(0, above.top()); y < above.bottom(); ++y)
                    for (int x = above.left(); x < above.right(); ++x)
                        n += now.pixel(x, y) != open.pixel(x, y)
                            && (pink(now.pixel(x, y)) || QColor(now.pixel(x, y)).lightness() > 200);
                if (n > 8)
                    hearts = now;
                return n > 8;
            },
            1500);
        QVERIFY2(seen, "no hearts above the mascot");
        keep(hearts, "hearts_on_screen.png");
        // The tap cry reached the speakers: 0.55 of a cry peaking near 0.4.
        QTRY_VERIFY_WITH_TIMEOUT(loudest() > 0.05f, patience);
        QVERIFY(loudest() <= 0.42f * 1.32f * 0.55f + 0.01f);
        listen.kill();
        listen.waitForFinished(2000);
        // The island stays open: the click was the mascot's.
        QVERIFY(dark(grab().pixel(372, 150)));
        QCOMPARE(backdrop.presses, 0);
    }
};

QTEST_MAIN(TstMascotX11)
#include "tst_mascot_x11.moc"
