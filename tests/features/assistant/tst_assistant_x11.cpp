// The assistant in the real program on its own X server, against a scripted
// model server on this computer: a question typed into the island's
// assistant card streams its answer into the card, and the model's tool call
// lands a task in today.json; a timer question starts the quick timer.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "kit/island_navigation.h"
#include "x11_tools.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

using X11Tools::run;
using X11Tools::xdotool;

} // namespace

class TstAssistantX11 final : public QObject {
    Q_OBJECT

    QProcess m_model;
    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_screen;
    /// A light strip along the top edge, where the closed island shows dark.
    QWidget m_strip{nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus};

    QJsonArray tasks() const
    {
        QFile f(m_data.filePath(QStringLiteral("appdata/today.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tasks")).toArray();
    }
    QImage grab(const QRect& r) const
    {
        return X11Tools::grabScreen(r);
    }
    void keep(const QImage& image, const char* name) const
    {
        const QString dir = qEnvironmentVariable("QUELLIX_ISLAND_SHOTS");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QLatin1String(name)));
    }
    /// The dark pixels of the island's middle band: the open card's text
    /// makes them fewer.
    int lightPixels(const QImage& image) const
    {
        int light = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                light += QColor(image.pixel(x, y)).lightness() > 150;
        return light;
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
        m_screen = QGuiApplication::primaryScreen()->geometry();
        m_strip.setAutoFillBackground(true);
        QPalette light = m_strip.palette();
        light.setColor(QPalette::Window, QColor(250, 250, 250));
        m_strip.setPalette(light);
        m_strip.setGeometry(m_screen.x(), m_screen.y(), m_screen.width(), 44);
        m_strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_strip, patience));

        m_model.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_model.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(QUELLIX_TEST_DATA "/assistant/fake_model_server.py")});
        QVERIFY(m_model.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_model.canReadLine(), patience);
        const int port = m_model.readLine().trimmed().toInt();
        QVERIFY(port > 0);

        Defaults suite(programSuite());
        setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("today"), QStringLiteral("assistant")});
        IslandNavigation navigation;
        navigation.order = {QStringLiteral("assistant"), QStringLiteral("home"), QStringLiteral("today")};
        suite.set(QStringLiteral("island.navigation"), navigation.toData());
        suite.sync();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_MODEL_URL"), QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
        QVERIFY(X11Tools::startQuellix(m_app, env));
        QVERIFY(X11Tools::waitFor([this] { return closedWidth() > 0; }, patience));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app, &m_model}); }

    /// How wide the closed island is: the dark run through the middle of
    /// its top row.
    int closedWidth() const
    {
        const QImage row = grab(QRect(m_screen.left(), m_screen.top() + 8, m_screen.width(), 1));
        const int mid = m_screen.width() / 2;
        auto dark = [&](int x) { return QColor(row.pixel(x, 0)).lightness() < 60; };
        if (!dark(mid))
            return 0;
        int left = mid, right = mid;
        while (left > 0 && dark(left - 1))
            --left;
        while (right < row.width() - 1 && dark(right + 1))
            ++right;
        return right - left + 1;
    }

    void questionStreamsAndAddsTheTask()
    {
        const QRect band(m_screen.center().x() - 240, m_screen.top() + 60, 480, 200);
        const int closed = lightPixels(grab(band));
        // Open with the keyboard, then the first page: the assistant. The
        // chord is pressed again until the island opens, as the program
        // grabs it a moment after its island shows.
        const QRect whole(m_screen.center().x() - 300, m_screen.top(), 600, 360);
        const QImage shut = X11Tools::settled([&] { return grab(whole); });
        QVERIFY2(X11Tools::waitFor([&] {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+i")});
            return X11Tools::waitFor([&] { return grab(whole) != shut; }, 5000);
        }), "the island's chord never opened it");
        X11Tools::settled([&] { return grab(whole); });
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+1")});
        // The hint is the page at rest, so that only the answer can change it.
        const QImage hint = X11Tools::settled([&] { return grab(band); });
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("Bitte Aufgabe Milch kaufen hinzu")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});

        QTRY_COMPARE_WITH_TIMEOUT(tasks().size(), 1, patience);
        QCOMPARE(tasks().at(0).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Milch kaufen"));
        // The answer streams in after the tool ran: the card grows by its lines.
        QTRY_VERIFY_WITH_TIMEOUT(grab(band) != hint && lightPixels(grab(band)) > closed, patience);
        keep(X11Tools::settled([&] { return grab(whole); }), "card_answer.png");
    }

    void timerQuestionStartsTheTimer()
    {
        // The card still has the keys: a timer question, and the model's
        // tool call starts the quick timer. Closed, the island keeps wings
        // for its countdown to either side of the notch (the assistant shows
        // no toast that could widen it).
        const QRect band(m_screen.center().x() - 240, m_screen.top() + 60, 480, 200);
        const QImage before = grab(band);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("Starte einen Timer von 3 Minuten")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(grab(band) != before, patience);
        // Escape once the answer has come to rest on the card.
        X11Tools::settled([&] { return grab(band); });
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(X11Tools::waitFor([this] { return closedWidth() > 0 && closedWidth() < 480; }, patience),
                 qPrintable(QStringLiteral("still %1 px wide").arg(closedWidth())));
        // With the pointer resting at the pill, the countdown rides in wings
        // to either side of it: the timer's symbol left, the time right.
        const int mid = m_screen.center().x();
        X11Tools::pointTo(mid, m_screen.top() + 15);
        const QRect left(mid - 172, m_screen.top() + 2, 86, 20), right(mid + 86, m_screen.top() + 2, 86, 20);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::wingShows(grab(left)) && X11Tools::wingShows(grab(right)); }, patience),
                 "no countdown in the closed wings");
        keep(grab(QRect(mid - 300, m_screen.top(), 600, 60)), "timer_wings.png");
    }
};

QTEST_MAIN(TstAssistantX11)
#include "tst_assistant_x11.moc"
