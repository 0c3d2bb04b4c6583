// A question asked aloud in the real program on its own X server: the private
// sound server's default source carries an espeak-ng recording of the
// question, a scripted Vosk-protocol server turns the sound into its words,
// and the scripted model server answers. A click on the card's microphone at
// its place on the screen asks the question: the task lands in today.json and
// the answer shows in the card.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "kit/island_navigation.h"
#include "support/private_pulse.h"
#include "support/vosk_script.h"
#include "program_log.h"
#include "x11_tools.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TstSpokenQuestionX11 final : public QObject {
    Q_OBJECT

    PrivatePulse m_pulse;
    VoskScript m_engine;
    QProcess m_model;
    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_band;
    QString m_modelUrl;
    ProgramLog m_log;

    QJsonArray tasks() const
    {
        QFile f(m_data.filePath(QStringLiteral("appdata/today.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tasks")).toArray();
    }
    QImage grab() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, m_band.x(), m_band.y(), m_band.width(), m_band.height()).toImage();
    }
    void keep(const QImage& image, const char* name) const
    {
        const QString dir = qEnvironmentVariable("QUELLIX_ISLAND_SHOTS");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QLatin1String(name)));
    }
    static bool accent(QRgb pixel)
    {
        const QColor c(pixel);
        return c.saturation() > 120 && c.value() > 120;
    }
    /// The send button is the card's accent circle furthest right; the
    /// microphone sits one button (28 + 8) to its left. Null when not found.
    QPoint microphone(const QImage& image) const
    {
        int right = -1;
        for (int x = image.width() - 1; x >= 0 && right < 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (accent(image.pixel(x, y))) {
                    right = x;
                    break;
                }
        if (right < 0)
            return {};
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            if (accent(image.pixel(right - 3, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (bottom < 0)
            return {};
        const QPoint send(right - 14, (top + bottom) / 2);
        return m_band.topLeft() + send - QPoint(36, 0);
    }
    static bool same(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
    }
    /// Whether the microphone's face is drawn at the point: the card's
    /// background on both sides of it (without it the text field reaches up
    /// to the send button) and something else on it.
    bool buttonAt(const QImage& image, const QPoint& screenPoint) const
    {
        const QPoint p = screenPoint - m_band.topLeft();
        const QPoint leftGap = p - QPoint(18, 0);
        const QPoint rightGap = p + QPoint(18, 0);
        if (!image.rect().contains(leftGap) || !image.rect().contains(rightGap))
            return false;
        const QRgb background = image.pixel(rightGap);
        return same(image.pixel(leftGap), background) && !same(image.pixel(p + QPoint(9, 0)), background);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "espeak-ng");
        if (const QString reason = m_pulse.start(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The island's whole panel: the open card may take its full width.
        m_band = QRect(screen.center().x() - 372, screen.top(), 744, 360);

        // The "microphone" speaks the question over and over.
        QCOMPARE(m_pulse.speakIntoMicrophone(QStringLiteral("Bitte Aufgabe Milch kaufen hinzu")), QString());

        QCOMPARE(m_engine.start({QStringLiteral("--after"), QStringLiteral("6400"), QStringLiteral("partial:Bitte Aufgabe"),
                                 QStringLiteral("text:Bitte Aufgabe Milch kaufen hinzu")},
                                true),
                 QString());

        m_model.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_model.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUELLIX_TEST_DATA "/assistant/fake_model_server.py")});
        QVERIFY(m_model.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_model.canReadLine(), patience);
        const int port = m_model.readLine().trimmed().toInt();
        QVERIFY(port > 0);

        m_log.follow(m_app);
        m_modelUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
        // Answered once, silently: the spoken conversation has a test of its own.
        QVERIFY(startProgram(false));
    }

    /// The program with the island, Today, the assistant and the voice
    /// chords, the assistant page first; `conversation`: the spoken
    /// conversation, read aloud.
    bool startProgram(bool conversation)
    {
        X11Tools::endAll({&m_app});
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("today"), QStringLiteral("assistant"),
                                         QStringLiteral("voice")});
            suite.set(QStringLiteral("voice.engine"), m_engine.url().toString());
            suite.set(QStringLiteral("assistant.speaks"), conversation);
            suite.set(QStringLiteral("assistant.conversation"), conversation);
            IslandNavigation navigation;
            navigation.order = {QStringLiteral("assistant"), QStringLiteral("home"), QStringLiteral("today")};
            suite.set(QStringLiteral("island.navigation"), navigation.toData());
            suite.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_MODEL_URL"), m_modelUrl);
        // The assistant tells what it does once something has been said.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.assistant.debug=true"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        return m_app.waitForStarted()
            && X11Tools::waitFor([] { return !X11Tools::windowsNamed(QStringLiteral("Quellix Insel")).isEmpty(); });
    }


    /// Opens the island at the assistant page and finds the card's
    /// microphone once the engine has answered and the card has come to
    /// rest (a click on a card still moving in lands beside the button);
    /// null when it did not show.
    QPoint openAtTheCard()
    {
        QPoint mic;
        const auto shown = [&] {
            const QImage shot = grab();
            const QPoint seen = microphone(shot);
            const bool still = !seen.isNull() && seen == mic && buttonAt(shot, seen);
            mic = seen;
            return still;
        };
        // The island may still be open at the card from before.
        shown();
        QTest::qWait(150);
        if (shown())
            return mic;
        X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+i")});
        // On a loaded machine the page key may come before the island has
        // the keyboard, and the engine may answer late: the key again every
        // few seconds until the microphone shows.
        QElapsedTimer sinceKey;
        sinceKey.start();
        int gap = 700;
        const bool found = X11Tools::waitFor([&] {
            if (sinceKey.elapsed() > gap) {
                X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+1")});
                sinceKey.restart();
                gap = 6000;
            }
            return shown();
        });
        return found ? mic : QPoint();
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app, &m_model}); }

    void clickOnTheMicrophoneAsksAloud()
    {
        // The microphone shows once the engine has answered.
        const QPoint mic = openAtTheCard();
        QVERIFY(!mic.isNull());
        const QImage before = grab();
        keep(before, "card_microphone.png");
        QVERIFY(tasks().isEmpty());

        X11Tools::clickAt(mic);
        QTRY_COMPARE_WITH_TIMEOUT(tasks().size(), 1, patience);
        QCOMPARE(tasks().at(0).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Milch kaufen"));
        // The spoken question and its answer show in the card.
        QVERIFY(X11Tools::waitFor([&] { return grab() != before; }));
        keep(X11Tools::settled([this] { return grab(); }), "card_spoken_answer.png");
    }

    // A take of the voice controller's Ctrl+Shift shows on the card as the
    // microphone's does: the microphone button turns into the prominent
    // "Zuhören beenden" while the chord is held, and the words are asked.
    void chordTakeShowsOnTheCard()
    {
        const QPoint mic = openAtTheCard();
        QVERIFY(!mic.isNull());
        const qsizetype before = tasks().size();
        // The microphone button filled with the accent (the status line
        // above the input row moves it down).
        const auto prominent = [this] {
            const QImage shot = grab();
            const QPoint at = microphone(shot);
            return !at.isNull() && accent(shot.pixel(at - m_band.topLeft() + QPoint(9, 0)));
        };
        QVERIFY(!prominent());
        const auto heard = [this] { return m_engine.notes().count(QStringLiteral("vosk_script_server: text Bitte Aufgabe Milch kaufen hinzu")); };
        const qsizetype heardBefore = heard();
        X11Tools::xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift")});
        const bool shown = X11Tools::waitFor(prominent);
        keep(grab(), "card_chord_listening.png");
        // The chord is let go once the recogniser has given the words.
        const bool said = shown && X11Tools::waitFor([&] { return heard() > heardBefore; });
        X11Tools::xdotool({QStringLiteral("keyup"), QStringLiteral("shift+ctrl")});
        QVERIFY2(shown, "the card does not show the chord's take");
        QVERIFY2(said, "the recogniser gave no words while the chord was held");
        QTRY_COMPARE_WITH_TIMEOUT(tasks().size(), before + 1, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!prominent(), patience);
    }

    // In the spoken conversation the answer is read aloud, and then the
    // microphone listens again by itself, until the user says "Danke".
    void spokenConversationListensAgainUntilThanks()
    {
        QCOMPARE(m_engine.start({QStringLiteral("--after"), QStringLiteral("6400"), QStringLiteral("partial:Wie viele"),
                                 QStringLiteral("text:Wie viele Tage hat eine Woche"), QStringLiteral("next"),
                                 QStringLiteral("text:Danke")},
                                true),
                 QString());
        QVERIFY(startProgram(true));
        const qsizetype mark = m_log.mark();
        const auto logged = [&](const QString& text) { return m_log.lines(text, mark); };
        const QPoint mic = openAtTheCard();
        QVERIFY(!mic.isNull());
        const auto takes = [this] { return m_engine.notes().filter(QRegularExpression(QStringLiteral("^vosk_script_server: take "))).size(); };
        X11Tools::clickAt(mic);
        QTRY_COMPARE_WITH_TIMEOUT(takes(), 1, patience);
        // The answer is said, then the second take begins without a click.
        QTRY_COMPARE_WITH_TIMEOUT(takes(), 2, 2 * patience);
        QVERIFY(m_engine.notes().contains(QStringLiteral("vosk_script_server: text Danke"))
                || X11Tools::waitFor([this] { return m_engine.notes().contains(QStringLiteral("vosk_script_server: text Danke")); }));
        keep(grab(), "card_conversation_thanks.png");
        // "Gern geschehen." ends it: nothing listens a third time. The
        // assistant tells what it does once each thing has been said: after
        // the answer it listened again; after the goodbye it must not.
        const QString said = QStringLiteral("said; ");
        QVERIFY2(X11Tools::waitFor([&] { return logged(said).size() >= 2; }, 2 * patience),
                 qPrintable(QStringLiteral("the goodbye was never said to its end; said: ") + logged(said).join(QLatin1String(" | "))));
        QVERIFY2(logged(said).at(0).endsWith(QLatin1String("listening for the next question")), qPrintable(logged(said).at(0)));
        QVERIFY2(logged(said).at(1).endsWith(QLatin1String("no conversation to go on with")), qPrintable(logged(said).at(1)));
        QCOMPARE(takes(), 2);
        QVERIFY(m_app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TstSpokenQuestionX11)
#include "tst_spoken_question_x11.moc"
