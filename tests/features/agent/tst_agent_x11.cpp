// The coding agent's road as a user meets it: the real program on its own X
// server with a window manager, real "quellix --hook" processes as the agent
// starts them, and clicks with xdotool where the buttons are on screen.

#include "features/island/island_on_screen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStandardPaths>

#include <memory>

using namespace IslandOnScreen;

namespace {

/// The stretches of row y that stand out from the card they lie on: walking
/// in from the left over the window below and the island's black edge, the
/// card's own colour is taken, and every run of other colours wider than a
/// word is one pill.
QList<QRect> pillsAt(const QImage& image, int y)
{
    QList<QRect> pills;
    int x = 0;
    while (x < image.width() && isBackdrop(image.pixel(x, y)))
        ++x;
    while (x < image.width() && QColor(image.pixel(x, y)).lightness() < 16)
        ++x;
    x += 4;
    if (x >= image.width())
        return pills;
    const QColor card(image.pixel(x, y));
    auto differs = [&](int px) {
        const QColor c(image.pixel(px, y));
        return std::abs(c.red() - card.red()) + std::abs(c.green() - card.green()) + std::abs(c.blue() - card.blue()) > 18;
    };
    int start = -1;
    int same = 0;
    for (; x < image.width() && !isBackdrop(image.pixel(x, y)); ++x) {
        if (differs(x)) {
            if (start < 0)
                start = x;
            same = 0;
        } else if (start >= 0 && ++same > 5) {
            const int end = x - same;
            if (end - start > 24)
                pills.append(QRect(start, y - 4, end - start, 8));
            start = -1;
            same = 0;
        }
    }
    return pills;
}

/// The pill buttons of the card's lowest row, left to right, found in the
/// picture the way a person finds them: the lowest row of pills, taken
/// through their middle.
QList<QRect> buttonRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 12; --y) {
        if (pillsAt(image, y).size() >= 2)
            return pillsAt(image, y - 8);
    }
    return {};
}

/// Pixels of a clear colour: what is neither black, white nor grey.
int colouredPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c(image.pixel(x, y));
            n += c.hsvSaturationF() > 0.4 && c.valueF() > 0.4;
        }
    }
    return n;
}

} // namespace

class TstAgentX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;
    std::unique_ptr<Backdrop> backdrop;

    QRect islandArea() const { return {screen.center().x() - 372, screen.top(), 744, 320}; }
    QImage grab() const
    {
        const QRect a = islandArea();
        return QGuiApplication::primaryScreen()->grabWindow(0, a.x(), a.y(), a.width(), a.height()).toImage();
    }
    QPoint onScreen(const QPoint& inGrab) const { return inGrab + islandArea().topLeft(); }
    bool openShown() const { return X11Tools::panelCovers(grab(), QPoint(372, 150)); }
    QImage settledGrab() const
    {
        return settled([this] { return grab(); });
    }
    /// Starts the real hook command with a request of the fixtures.
    bool startHook(QProcess& hook, const QString& fixture, const QByteArray& session = {})
    {
        QFile file(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/") + fixture + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray input = file.readAll();
        if (!session.isEmpty())
            input.replace(QByteArray("5b0e9a1c-7d2f-4c3b-8a6e-0f1d2c3b4a59"), session);
        hook.setProcessEnvironment(program.env);
        hook.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
        if (!hook.waitForStarted())
            return false;
        hook.write(input);
        hook.closeWriteChannel();
        return true;
    }
    /// The card's buttons once that many of them are on screen and still.
    QList<QRect> settledButtons(int expected) const
    {
        QList<QRect> found;
        [[maybe_unused]] const bool seen =
            QTest::qWaitFor([&] { return (found = buttonRow(settledGrab())).size() == expected; }, 15000);
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
        screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program.appData(QStringLiteral("agent.sock"))), patience);
    }

    void cleanupTestCase() { program.stop(); }

    /// Each test starts with the closed island over a light window and the
    /// pointer far below it.
    void init()
    {
        backdrop = std::make_unique<Backdrop>();
        backdrop->setGeometry(screen.x(), screen.y(), screen.width(), 400);
        backdrop->show();
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
        pointTo(screen.center().x(), 800);
    }

    void cleanup() { backdrop.reset(); }

    void allowAndAlwaysByClicks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("decision");
        QTest::newRow("Erlauben") << "Erlauben"
                                  << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})");
        QTest::newRow("Immer erlauben")
            << "Immer erlauben"
            << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"behavior":"allow",)"
                          R"("destination":"localSettings","rules":[{"ruleContent":"curl:*","toolName":"Bash"}],"type":"addRules"}]},)"
                          R"("hookEventName":"PermissionRequest"}})");
    }

    void allowAndAlwaysByClicks()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, decision);

        QProcess hook;
        QVERIFY(startHook(hook, QStringLiteral("bash_dangerous")));
        // The island opens by itself with the card; all four buttons are on
        // screen, inside the island (outside it the picture shows the
        // window below), without the pointer moving.
        const QList<QRect> buttons = settledButtons(4);
        const QImage shot = grab();
        keep(shot, "request_card.png");
        QCOMPARE(buttons.size(), 4);
        for (const QRect& b : buttons) {
            QVERIFY(!isBackdrop(shot.pixel(b.left(), b.center().y())));
            QVERIFY(!isBackdrop(shot.pixel(b.right(), b.center().y())));
        }
        // Left to right: "Ablehnen", "Im Terminal", "Immer erlauben", "Erlauben".
        const QRect target = button == QLatin1String("Erlauben") ? buttons.at(3) : buttons.at(2);
        clickAt(onScreen(target.center()));
        QVERIFY(hook.waitForFinished(10000));
        QCOMPARE(hook.exitStatus(), QProcess::NormalExit);
        QCOMPARE(hook.exitCode(), 0);
        QCOMPARE(hook.readAllStandardOutput(), decision + '\n');
        // The card is gone; the island keeps the keyboard it was opened with
        // until the user clicks elsewhere.
        // Told by a still picture: a card fading out may show its row in part.
        QVERIFY(QTest::qWaitFor([this] { return buttonRow(settledGrab()).size() != 4; }, patience));
        clickAt(QPoint(screen.center().x() - 500, 350));
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);
    }

    void killedHookTakesTheCardAlong()
    {
        QProcess hook;
        QVERIFY(startHook(hook, QStringLiteral("bash_dangerous")));
        QCOMPARE(settledButtons(4).size(), 4);
        hook.kill();
        QVERIFY(hook.waitForFinished(5000));
        QElapsedTimer gone;
        gone.start();
        QTRY_VERIFY_WITH_TIMEOUT(buttonRow(grab()).isEmpty(), patience);
        QVERIFY2(gone.elapsed() <= 1000, qPrintable(QString::number(gone.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);
    }

    void waitingAgentShowsItsWings()
    {
        QProcess hook;
        QVERIFY(startHook(hook, QStringLiteral("question_one")));
        QTRY_VERIFY_WITH_TIMEOUT(openShown(), patience);
        keep(settledGrab(), "question_card.png");
        // A click elsewhere closes even a sticky island; the waiting agent
        // then shows in the closed island's wings, warm, beside the pill.
        clickAt(QPoint(screen.center().x() - 500, 350));
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);
        const int mid = islandArea().width() / 2;
        const int y = 12;
        const auto wingsOut = [&](const QImage& image) {
            return !isBackdrop(image.pixel(mid - 84 - 60, y)) && !isBackdrop(image.pixel(mid + 84 + 60, y));
        };
        QImage closed;
        QTRY_VERIFY_WITH_TIMEOUT(wingsOut(closed = settledGrab()), patience);
        keep(closed, "closed_wings.png");
        // The wings reach well beyond the 168-point pill on both sides and
        // carry something in the warm colour on each side (the
        // sparkle left, "Frage" right); the pill between stays black.
        const int left = colouredPixels(closed, QRect(0, 0, mid - 84, 24));
        const int right = colouredPixels(closed, QRect(mid + 84, 0, closed.width() - mid - 84, 24));
        QVERIFY2(left > 10 && right > 10, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        QCOMPARE(colouredPixels(closed, QRect(mid - 60, 0, 120, 24)), 0);
        hook.kill();
        QVERIFY(hook.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(grab() != closed, patience); // the wings go with the request
    }
};

QTEST_MAIN(TstAgentX11)
#include "tst_agent_x11.moc"
