// The multi-track recorder's states, texts and settings with a fake stream,
// and its settings block following them.

#include "core/defaults.h"
#include "core/shown_path.h"
#include "core/sound_gate.h"
#include "features/capture/track_recorder.h"
#include "features/capture/track_recorder_settings.h"
#include "queued_before.h"
#include "support/declared_keys.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Result = TrackRecordingSink::Result;

namespace {

struct FakeStream final : TrackRecorder::Stream {
    explicit FakeStream(QList<std::function<void(const Result&)>>* stops, bool asks = false) : m_stops(stops), m_asks(asks) {}
    void stop(std::function<void(const Result&)> done) override { m_stops->append(std::move(done)); }
    bool waitsForDesktop() const override { return m_asks; }
    QList<std::function<void(const Result&)>>* m_stops;
    bool m_asks;
};

struct Opening {
    TrackRecorder::StreamRequest request;
    TrackRecorder::StreamEvents events;
    TrackRecorder::Ready ready;
};

Result saved(const QString& path)
{
    TrackRecordingSummary s{path, 900, 1400, 0, 2};
    return Result{s, {}};
}

} // namespace

class TstTrackRecorder final : public QObject, public TrackRecorder::Environment {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<Opening> m_openings;
    QList<std::function<void(const Result&)>> m_stops;
    QStringList m_revealed;
    bool m_fileManager = true;
    std::function<void(std::optional<QString>)> m_gifDone;
    std::function<void(bool)> m_micAnswer;
    bool m_available = true;
    bool m_simple = false;
    QPoint m_pointer{100, 100};
    QList<QRect> m_displays{QRect(0, 0, 1365, 768)};
    std::unique_ptr<Defaults> m_defaults;
    int m_suite = 0;

    TrackRecorder::Environment& environment() { return *this; }
    bool available() const override { return m_available; }
    QString unavailableReason() const override { return QStringLiteral("Bildschirmaufnahmen brauchen eine X11-Sitzung."); }
    QPoint pointer() const override { return m_pointer; }
    QList<QRect> displays() const override { return m_displays; }
    bool simpleRecording() const override { return m_simple; }
    void microphoneAvailable(std::function<void(bool)> done) override { m_micAnswer = std::move(done); }
    void openStream(const TrackRecorder::StreamRequest& r, TrackRecorder::StreamEvents e, TrackRecorder::Ready ready) override
    {
        m_openings.append({r, std::move(e), std::move(ready)});
    }
    QString folder() const override { return m_dir.path(); }
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)); }
    bool islandOpen() const override { return false; }
    void closeIsland() override {}
    void reveal(const QString& p, std::function<void(bool)> done) override
    {
        m_revealed.append(p);
        done(m_fileManager);
    }
    void exportGIF(const QString&, std::function<void(std::optional<QString>)> done) override { m_gifDone = std::move(done); }
    int islandDelayMilliseconds() const override { return 350; }
    /// Starts and lets the fake stream come up.
    void record(TrackRecorder& r)
    {
        const qsizetype before = m_openings.size();
        r.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), before + 1, patience);
        m_openings.last().ready(std::make_unique<FakeStream>(&m_stops), QString());
        QVERIFY(r.isRecording());
    }

private Q_SLOTS:
    void init()
    {
        m_openings.clear();
        m_stops.clear();
        m_revealed.clear();
        m_gifDone = {};
        m_micAnswer = {};
        m_available = true;
        m_simple = false;
        m_pointer = QPoint(100, 100);
        m_displays = {QRect(0, 0, 1365, 768)};
        m_defaults = std::make_unique<Defaults>(QStringLiteral("tracks-test-%1").arg(++m_suite));
    }

    void settingsReadAndWritten()
    {
        {
            TrackRecorder r(*m_defaults, environment());
            QVERIFY(r.systemAudio());
            QVERIFY(!r.microphone());
            QVERIFY(r.showsCursor());
            // Written at once, also when unchanged.
            r.setSystemAudio(true);
            QCOMPARE(m_defaults->object(QStringLiteral("capture.tracks.systemAudio")), QVariant(true));
            r.setMicrophone(true);
            r.setShowsCursor(false);
            // Each a key a backup brings back.
            QCOMPARE(m_defaults->allValues().size(), 3);
            QCOMPARE(DeclaredKeys::undeclared(*m_defaults), QStringList());
        }
        m_defaults->set(QStringLiteral("capture.tracks.cursor"), QStringLiteral("nein"));
        TrackRecorder again(*m_defaults, environment());
        QVERIFY(again.microphone());
        QVERIFY(again.showsCursor()); // a value of another type reads as the default
    }

    void recordAndSave()
    {
        TrackRecorder r(*m_defaults, environment());
        r.setMicrophone(false);
        record(r);
        const TrackRecorder::StreamRequest& asked = m_openings.first().request;
        QCOMPARE(asked.region, QRect(0, 0, 1364, 768)); // an odd width loses one
        QCOMPARE(asked.fps, 30);
        QCOMPARE(asked.file, QDir(m_dir.path()).filePath(QStringLiteral("Mehrspur-Bildschirmaufnahme 2025-03-07 um 14.05.09.mov")));
        QVERIFY(asked.systemAudio && !asked.microphone && asked.showsCursor);
        QCOMPARE(r.message(), QStringLiteral("Mehrspur-Aufnahme läuft. Systemton und Mikrofon werden nicht miteinander vermischt."));
        QVERIFY(r.started().isValid());
        // What the computer plays is recorded: the program stays quiet.
        QVERIFY(SoundGate::quiet());

        r.stop();
        QVERIFY(r.busy());
        QVERIFY(!r.isRecording());
        QCOMPARE(m_stops.size(), 1);
        m_stops.first()(saved(asked.file));
        QVERIFY(!r.busy());
        QVERIFY(!SoundGate::quiet());
        QCOMPARE(r.message(), QStringLiteral("MOV gesichert: 900 Videobilder, 1400 Systemton- und 0 Mikrofon-Puffer. Übersprungen: 2."));
        QVERIFY(r.last());
        r.revealLast();
        QCOMPARE(m_revealed, QStringList{asked.file});
        // Without a file manager the pane says where the movie lies.
        m_fileManager = false;
        r.revealLast();
        QCOMPARE(r.message(), QStringLiteral("Aufnahme gesichert: %1 (kein Dateimanager zum Zeigen)").arg(Paths::shown(asked.file)));
        m_fileManager = true;

        // A taken name moves on; a new recording clears the last result.
        QFile taken(asked.file);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        record(r);
        QCOMPARE(m_openings.last().request.file,
                 QDir(m_dir.path()).filePath(QStringLiteral("Mehrspur-Bildschirmaufnahme 2025-03-07 um 14.05.09 2.mov")));
        QVERIFY(!r.last());
        r.stop();
        m_stops.last()(Result{std::nullopt, QStringLiteral("Kein Speicherplatz mehr frei.")});
        QCOMPARE(r.message(), QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: Kein Speicherplatz mehr frei."));
        QVERIFY(!r.last());
    }

    void refusals()
    {
        TrackRecorder r(*m_defaults, environment());
        m_simple = true;
        r.start();
        QCOMPARE(r.message(), QStringLiteral("Eine Aufnahme läuft bereits oder wird vorbereitet."));
        QVERIFY(!r.busy());
        m_simple = false;
        m_available = false;
        r.start();
        QCOMPARE(r.message(), QStringLiteral("Bildschirmaufnahmen brauchen eine X11-Sitzung."));
        m_available = true;

        r.start();
        QVERIFY(r.busy());
        r.start(); // twice
        QCOMPARE(r.message(), QStringLiteral("Eine Aufnahme läuft bereits oder wird vorbereitet."));
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);

        // Without a microphone the start is refused before anything is made.
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops), QString());
        r.stop();
        m_stops.first()(saved(QStringLiteral("/x.mov")));
        r.setMicrophone(true);
        r.start();
        QTRY_VERIFY_WITH_TIMEOUT(m_micAnswer, patience);
        m_micAnswer(false);
        QCOMPARE(r.message(), QStringLiteral("Kein Mikrofon gefunden. Deaktiviere die Mikrofonspur oder schliesse ein Mikrofon an."));
        QVERIFY(!r.busy());
        QCOMPARE(m_openings.size(), 1);
    }

    void theStartGivenUp_data()
    {
        QTest::addColumn<bool>("stopPressed");
        QTest::addColumn<QString>("message");
        QTest::newRow("stop while preparing") << true << QStringLiteral("Aufnahme konnte nicht starten: Aufnahme vor dem Start abgebrochen.");
        QTest::newRow("the grab ends while preparing") << false
                                                       << QStringLiteral("Aufnahme konnte nicht starten: Die Verbindung zum X-Server ist abgebrochen.");
    }
    void theStartGivenUp()
    {
        QFETCH(bool, stopPressed);
        QFETCH(QString, message);
        TrackRecorder r(*m_defaults, environment());
        QSignalSpy recording(&r, &TrackRecorder::isRecordingChanged);
        r.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);
        if (stopPressed)
            r.stop();
        else
            m_openings.first().events.interrupted(QStringLiteral("Die Verbindung zum X-Server ist abgebrochen."));
        QCoreApplication::processEvents();
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops), QString());
        // The sink is finished before the start counts as failed.
        QCOMPARE(m_stops.size(), 1);
        QVERIFY(r.busy());
        m_stops.first()(saved(QStringLiteral("/kurz.mov")));
        QCOMPARE(r.message(), message);
        QVERIFY(!r.busy());
        QCOMPARE(recording.size(), 0);
        QVERIFY(!r.last());
        QVERIFY(!SoundGate::quiet());

        // A sink that cannot be made.
        r.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 2, patience);
        m_openings.last().ready(nullptr, QStringLiteral("Eine separate Audiospur konnte nicht angelegt werden."));
        QCOMPARE(r.message(), QStringLiteral("Aufnahme konnte nicht starten: Eine separate Audiospur konnte nicht angelegt werden."));
        QVERIFY(!r.busy());
    }

    void untilTheDesktopSharesTheStartIsOnlyPrepared_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("message");
        QTest::newRow("the first picture") << QStringLiteral("picture") << true
                                           << QStringLiteral("Mehrspur-Aufnahme läuft. Systemton und Mikrofon werden nicht "
                                                             "miteinander vermischt.");
        QTest::newRow("given up") << QStringLiteral("stop") << false
                                  << QStringLiteral("Aufnahme konnte nicht starten: Aufnahme vor dem Start abgebrochen.");
        QTest::newRow("the portal fails")
            << QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen Bildschirm oder "
                              "kein Bildformat, das es liefern kann.")
            << false
            << QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen Bildschirm oder "
                              "kein Bildformat, das es liefern kann.");
    }
    void untilTheDesktopSharesTheStartIsOnlyPrepared()
    {
        QFETCH(QString, end);
        QFETCH(bool, recording);
        QFETCH(QString, message);
        TrackRecorder r(*m_defaults, environment());
        TrackRecorderSettings block(r);
        QSignalSpy runs(&r, &TrackRecorder::isRecordingChanged);
        auto shown = [](QWidget* w) { return w->isVisibleTo(w->window()); };
        r.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops, true), QString());
        // The portal's dialog is open: prepared, never running, and the
        // block offers to give the start up.
        QVERIFY(r.isWaitingForDesktop() && r.busy() && !r.isRecording());
        QCOMPARE(r.message(), QStringLiteral("Aufnahme wird vorbereitet: Der Desktop muss den Bildschirm erst freigeben."));
        QCOMPARE(runs.size(), 0);
        QVERIFY(shown(block.stopButton()) && block.stopButton()->isEnabled() && !shown(block.startButton()));
        QCOMPARE(block.stopButton()->text(), QStringLiteral("Mehrspur-Aufnahme wird vorbereitet – abbrechen"));
        QCOMPARE(block.statusLine()->text(), r.message());

        if (end == QLatin1String("picture")) {
            m_openings.first().events.began();
        } else if (end == QLatin1String("stop")) {
            block.stopButton()->click();
        } else {
            m_openings.first().events.interrupted(end);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!r.isWaitingForDesktop(), patience);
        QCOMPARE(r.isRecording(), recording);
        if (!recording) {
            // The sink is finished; with no picture it leaves no file.
            QCOMPARE(m_stops.size(), 1);
            QVERIFY(r.busy());
            m_stops.first()(Result{std::nullopt, QStringLiteral("Keine vollständigen Videobilder empfangen.")});
            QVERIFY(!r.last());
            QVERIFY(!SoundGate::quiet());
        }
        QCOMPARE(r.message(), message);
        QVERIFY(!r.busy());
        QCOMPARE(runs.size(), recording ? 1 : 0);
        QCOMPARE(block.stopButton()->text(), QStringLiteral("Mehrspur-Aufnahme beenden"));
        QCOMPARE(shown(block.stopButton()), recording);
        // A late first picture of the stream given up changes nothing.
        m_openings.first().events.began();
        QCoreApplication::processEvents();
        QCOMPARE(r.isRecording(), recording);
    }

    void interruptionsOfThisAndOlderStreams()
    {
        TrackRecorder r(*m_defaults, environment());
        record(r);
        TrackRecorder::StreamEvents old = m_openings.first().events;
        // The movie can no longer be written: the recording ends, saving what it has.
        old.interrupted(QStringLiteral("Kein Speicherplatz mehr frei."));
        QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        QCOMPARE(m_stops.size(), 1);
        m_stops.first()(Result{std::nullopt, QStringLiteral("Kein Speicherplatz mehr frei.")});
        QCOMPARE(r.message(), QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: Kein Speicherplatz mehr frei."));

        // A late report of that older stream changes nothing of the next one.
        record(r);
        old.interrupted(QStringLiteral("spät"));
        old.audioLost(TrackRecordingSink::Input::microphone, QStringLiteral("spät"));
        QVERIFY(queuedBeforeRan());
        QVERIFY(r.isRecording());
        QCOMPARE(m_stops.size(), 1);
        // A sound source of this one stopping keeps the recording, and says so.
        m_openings.last().events.audioLost(TrackRecordingSink::Input::systemAudio,
                                           QStringLiteral("Der Ton des Computers lässt sich gerade nicht aufnehmen."));
        QTRY_COMPARE_WITH_TIMEOUT(r.message(), QStringLiteral("Mehrspur-Aufnahme läuft ohne Systemton: Der Ton des Computers lässt sich gerade nicht aufnehmen."), patience);
        QVERIFY(r.isRecording());
    }

    void aScreenRefusedBeforeAnyPictureSaysWhy()
    {
        TrackRecorder r(*m_defaults, environment());
        record(r);
        m_openings.last().events.interrupted(QStringLiteral("Die Bildschirmfreigabe wurde abgelehnt."));
        QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        QCOMPARE(m_stops.size(), 1);
        m_stops.first()(Result{std::nullopt, QStringLiteral("Keine vollständigen Videobilder empfangen.")});
        QCOMPARE(r.message(), QStringLiteral("Aufnahme-Stream unterbrochen: Die Bildschirmfreigabe wurde abgelehnt."));
        QVERIFY(!r.busy());
    }

    void gifOfTheLastRecording()
    {
        TrackRecorder r(*m_defaults, environment());
        QSignalSpy messages(&r, &TrackRecorder::messageChanged);
        r.exportLastGIF();
        QVERIFY(!m_gifDone);
        QCOMPARE(messages.size(), 0);
        record(r);
        r.stop();
        m_stops.first()(saved(QStringLiteral("/a/Mehrspur-x.mov")));
        r.exportLastGIF();
        QVERIFY(r.busy());
        QCOMPARE(r.message(), QStringLiteral("GIF wird erzeugt…"));
        m_gifDone(QStringLiteral("/a/Mehrspur-x.gif"));
        QCOMPARE(r.message(), QStringLiteral("GIF gesichert: Mehrspur-x.gif"));
        QCOMPARE(m_revealed, QStringList{QStringLiteral("/a/Mehrspur-x.gif")});
        r.exportLastGIF();
        m_gifDone(std::nullopt);
        QCOMPARE(r.message(), QStringLiteral("GIF liess sich nicht erzeugen."));
        QVERIFY(r.last());
    }

    void blockFollowsTheRecorder()
    {
        TrackRecorder r(*m_defaults, environment());
        r.setMicrophone(false);
        TrackRecorderSettings block(r);
        block.resize(560, block.sizeHint().height() + 40);
        block.show();
        const QString shots = qEnvironmentVariable("QUELLIX_CAPTURE_SHOTS");
        auto picture = [&](const char* name) {
            if (!shots.isEmpty()) {
                block.resize(560, block.sizeHint().height());
                block.grab().save(QDir(shots).filePath(QLatin1String(name)));
            }
        };
        auto shown = [](QWidget* w) { return w->isVisibleTo(w->window()); };
        // Idle, before any recording.
        QVERIFY(shown(block.startButton()) && block.startButton()->isEnabled());
        QVERIFY(!shown(block.stopButton()) && !shown(block.progressRow()) && !shown(block.statusLine()));
        QVERIFY(!shown(block.revealButton()) && !shown(block.gifButton()));
        QVERIFY(block.systemAudioSwitch()->isChecked() && !block.microphoneSwitch()->isChecked());
        picture("track_recorder_idle.png");
        // A switch goes to the recorder and its setting.
        block.microphoneSwitch()->click();
        QVERIFY(r.microphone());
        block.microphoneSwitch()->click();

        // Preparing: start stays, disabled, with the progress row.
        r.start();
        QVERIFY(shown(block.startButton()) && !block.startButton()->isEnabled());
        QVERIFY(shown(block.progressRow()));
        QVERIFY(!block.systemAudioSwitch()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops), QString());
        // Recording: only the stop button, the settings off.
        QVERIFY(shown(block.stopButton()) && block.stopButton()->isEnabled() && !shown(block.startButton()));
        QVERIFY(!shown(block.progressRow()));
        QVERIFY(!block.cursorSwitch()->isEnabled());
        QCOMPARE(block.statusLine()->text(), r.message());
        picture("track_recorder_recording.png");
        block.stopButton()->click();
        QVERIFY(shown(block.startButton()) && !block.startButton()->isEnabled() && shown(block.progressRow()));
        m_stops.first()(saved(QStringLiteral("/a/Mehrspur-x.mov")));
        // With a result.
        QVERIFY(shown(block.revealButton()) && shown(block.gifButton()) && block.gifButton()->isEnabled());
        QVERIFY(block.cursorSwitch()->isEnabled());
        picture("track_recorder_result.png");
        block.gifButton()->click();
        QVERIFY(!block.gifButton()->isEnabled() && shown(block.progressRow()));
        m_gifDone(std::nullopt);

        // Not enabled: settings and start off.
        TrackRecorderSettings off(r, false);
        QVERIFY(!off.startButton()->isEnabled());
        QVERIFY(!off.systemAudioSwitch()->isEnabled());
    }
};

QTEST_MAIN(TstTrackRecorder)
#include "tst_track_recorder.moc"
