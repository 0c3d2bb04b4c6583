// The real program with the edge dial on its own X server and a private
// sound server: pushing the pointer against the left edge at the tab slides
// the panel out, dragging the volume knob up raises the output in pactl,
// and moving away takes the panel back.

#include "../../app/set_up_user.h"
#include "../../support/private_pulse.h"
#include "../../support/x11_drive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

using X11Drive::pointTo;
using X11Drive::xdotool;

bool mapped(const QString& title)
{
    return !X11Drive::windowNamed(title).isEmpty();
}

QRect geometry(const QString& title)
{
    return X11Drive::screenRect(X11Drive::windowNamed(title, false));
}

int sinkVolume()
{
    return PrivatePulse::volumeValue(PrivatePulse::device(QStringLiteral("sinks"), QStringLiteral("quellix_a")));
}

} // namespace

class TstDialX11 final : public QObject {
    Q_OBJECT
private:
    PrivatePulse pulse;
    QProcess app;
    QTemporaryDir data;

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
        if (const QString reason = pulse.start(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        pulse.play(QStringLiteral("Tonprobe"));
        QVERIFY(PrivatePulse::pactl({QStringLiteral("set-sink-volume"), QStringLiteral("quellix_a"), QStringLiteral("30%")}));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
        setUpUser({QStringLiteral("dial")});
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(mapped(QStringLiteral("Quellix Rand-Lasche")), patience);
    }

    void cleanupTestCase() { X11Tools::endAll({&app}); }

    void edgePushKnobDragAndLeave()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect tab = geometry(QStringLiteral("Quellix Rand-Lasche"));
        QCOMPARE(tab, QRect(screen.left(), screen.center().y() + 1 - 66, 6, 132));
        QVERIFY(!mapped(QStringLiteral("Quellix Rand-Regler")));

        // A light window behind, so the panel's dark face can be found.
        QWidget backdrop(nullptr, Qt::FramelessWindowHint);
        backdrop.setAutoFillBackground(true);
        QPalette pal = backdrop.palette();
        pal.setColor(QPalette::Window, QColor(250, 250, 250));
        backdrop.setPalette(pal);
        // Not the whole screen: the window manager would raise it as full-screen.
        backdrop.setGeometry(screen.left(), screen.top(), 600, screen.height() - 40);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::pixelAt(QPoint(screen.left() + 300, screen.center().y())) == QColor(250, 250, 250); }));

        pointTo(screen.left(), tab.center().y());
        QTRY_VERIFY_WITH_TIMEOUT(mapped(QStringLiteral("Quellix Rand-Regler")), patience);
        const QRect panel = geometry(QStringLiteral("Quellix Rand-Regler"));
        pointTo(panel.left() + 20, panel.center().y());
        // The slide has ended once the panel is at its place and its picture rests.
        QTRY_COMPARE_WITH_TIMEOUT(geometry(QStringLiteral("Quellix Rand-Regler")).left(), screen.left() + 4, patience);
        const QImage shot = X11Tools::settled([&] { return X11Tools::grabScreen(QRect(panel.left(), panel.top(), 300, 420)); });
        if (const QString dir = qEnvironmentVariable("QUELLIX_MIXER_SHOTS"); !dir.isEmpty())
            shot.save(QDir(dir).filePath(QStringLiteral("x11-panel.png")));
        int top = -1;
        for (int y = 0; y < shot.height() && top < 0; ++y)
            if (QColor(shot.pixel(150, y)).lightness() < 100)
                top = y;
        QVERIFY2(top >= 0, "the panel's face is not on screen");
        // The volume knob is the left of the two knobs (each 100 wide, 16
        // apart, centred in the 300 wide face), its face 16 below the panel's
        // top; grip the ring below its centre button.
        const QPoint grip(panel.left() + 150 - (100 + 16) / 2, panel.top() + top + 16 + 46 + 36);
        pointTo(grip.x(), grip.y());
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int dy = 10; dy <= 80; dy += 10)
            QVERIFY(X11Tools::dragStep(grip - QPoint(0, dy)));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        // 80 points up is half the knob's range: 30 % becomes 80 %.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(sinkVolume() - int(0.8 * 65536)) < 700, patience);

        // It goes, but not before 0.4 s after the pointer left: the time is
        // taken from before the move to when the window is seen unmapped,
        // which is never shorter than the program's own delay.
        QElapsedTimer left;
        left.start();
        pointTo(900, 500);
        QTRY_VERIFY_WITH_TIMEOUT(!mapped(QStringLiteral("Quellix Rand-Regler")), patience);
        QVERIFY2(left.elapsed() >= 400, qPrintable(QStringLiteral("gone after %1 ms").arg(left.elapsed())));
    }
};

QTEST_MAIN(TstDialX11)
#include "tst_dial_x11.moc"
