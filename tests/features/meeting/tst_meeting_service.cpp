#include "core/sound_gate.h"
#include "features/meeting/meeting_service.h"
#include "features/meeting/meeting_tile.h"
#include "features/meeting/service/meeting_apps.h"
#include "features/meeting/speech_channel.h"
#include "platform/fake/audio_capture_fake.h"
#include "platform/fake/speech_recognizer_fake.h"
#include "support/layout_fit.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using Step = SpeechRecognizerFake::Step;

Step partial(const char* text) { return {Step::Kind::partial, QString::fromUtf8(text)}; }
Step result(const char* text) { return {Step::Kind::result, QString::fromUtf8(text)}; }

/// A tone of `frames` frames in the format, loud enough to be heard.
PcmBuffer tone(int rate, int channels, qint64 frames)
{
    QByteArray data(frames * channels * 2, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(data.data());
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = qint16(8000 * std::sin(2 * M_PI * 440 * double(f) / rate));
    return {{rate, channels}, data};
}

/// A meeting service on fakes: the first recogniser made is the
/// microphone's, the second the system audio's.
struct Meeting final : MeetingService::Parts {
    QTemporaryDir dir;
    QDateTime clock = QDateTime(QDate(2026, 3, 3), QTime(9, 5));
    QList<SpeechRecognizerFake*> engines;
    QList<AudioCaptureFake*> captures;
    bool engineMissing = false;
    bool systemEngineMissing = false;
    bool microphoneRefused = false;
    bool notes = false;
    QString output = QStringLiteral("lautsprecher");
    std::function<void()> outputChanged;
    std::unique_ptr<MeetingService> service;

    Meeting() { make(); }

    void make() { service = std::make_unique<MeetingService>(*this); }

    std::unique_ptr<SpeechRecognizer> recognizer() override
    {
        auto engine = std::make_unique<SpeechRecognizerFake>();
        engine->unavailable = engineMissing || (systemEngineMissing && !engines.isEmpty());
        engines.append(engine.get());
        return engine;
    }
    std::unique_ptr<AudioCapture> capture(AudioCapture::Source source) override
    {
        auto capture = std::make_unique<AudioCaptureFake>();
        capture->refuse = microphoneRefused && source == AudioCapture::Source::microphone;
        captures.append(capture.get());
        return capture;
    }
    QString documents() const override { return dir.filePath(QStringLiteral("Dokumente")); }
    QString recoveryFolder() const override { return dir.filePath(QStringLiteral("data/meetings")); }
    QDateTime now() const override { return clock; }
    bool notesWanted() const override { return notes; }
    std::optional<QString> runningApp() const override { return std::nullopt; }
    QString defaultOutput() const override { return output; }
    void watchOutput(QObject*, std::function<void()> changed) override { outputChanged = std::move(changed); }

    QString folder() const { return dir.filePath(QStringLiteral("Dokumente/Quellix Besprechungen")); }
    SpeechRecognizerFake& mic() { return *engines.at(0); }
    SpeechRecognizerFake& system() { return *engines.at(1); }

    bool start()
    {
        service->start();
        return QTest::qWaitFor([this] { return !service->starting(); }, patience) && service->isRunning();
    }
    void stop()
    {
        service->stop();
        QVERIFY(QTest::qWaitFor([this] { return !service->stopping(); }, patience));
    }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    QStringList recoveries() const
    {
        return QDir(dir.filePath(QStringLiteral("data/meetings"))).entryList(QDir::Files);
    }
    QByteArray file(const QString& name) const
    {
        QFile f(QDir(folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QStringList texts(const QList<TranscriptLine>& lines)
{
    QStringList out;
    for (const TranscriptLine& l : lines)
        out << l.speaker + QStringLiteral(": ") + l.text;
    return out;
}

} // namespace

class TestMeetingService : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("TZ", "Europe/Zurich"); }

    void readingWritesEachWordOnce()
    {
        Meeting m;
        QVERIFY(m.start());
        // A reading revised within 1.5 s is written once, in its revised form.
        m.mic().play(partial("Hallo"));
        QCOMPARE(m.service->live(), QStringLiteral("Ich: Hallo"));
        QTest::qWait(300);
        m.mic().play(partial("Hallo Welt"));
        QVERIFY(QTest::qWaitFor([&] { return m.service->lines().size() == 1; }, patience));
        QCOMPARE(m.service->live(), QString());
        // A final result repeating it writes nothing more.
        m.mic().play(result("Hallo Welt"));
        // A final result extending a written reading adds only the new words.
        m.system().play(partial("Guten Tag"));
        QVERIFY(QTest::qWaitFor([&] { return m.service->lines().size() == 2; }, patience));
        m.clock = m.clock.addSecs(5);
        m.system().play(result("Guten Tag zusammen"));
        // A final result is written at once.
        m.mic().play(result("Danke"));
        QCOMPARE(texts(m.service->lines()),
                 (QStringList{"Ich: Hallo Welt", "Andere: Guten Tag", "Andere: zusammen", "Ich: Danke"}));
        QCOMPARE(m.service->lines().at(2).offset, 5.0);
    }

    void stopSavesThePrivateFile()
    {
        Meeting m;
        QVERIFY(m.start());
        QVERIFY(SoundGate::quiet());
        m.clock = m.clock.addSecs(65);
        m.system().play(result("Wie war das Wochenende?"));
        m.clock = m.clock.addSecs(-63);
        m.mic().play(result("Guten Morgen"));
        // Still waiting for its revision when the meeting ends: written, not lost.
        m.mic().play(partial("Bis gleich"));
        QVERIFY(!m.recoveries().isEmpty());
        m.stop();
        QVERIFY(!SoundGate::quiet());
        QCOMPARE(m.files(), QStringList{"Besprechung 2026-03-03 09.05.md"});
        QCOMPARE(QString::fromUtf8(m.file(m.files().first())),
                 QStringLiteral("# Besprechung\n\n3. März 2026 um 09:05\n\n[00:02] Ich: Guten Morgen\n\n"
                                "[00:02] Ich: Bis gleich\n\n[01:05] Andere: Wie war das Wochenende?\n\n"));
        QCOMPARE(QFile::permissions(QDir(m.folder()).filePath(m.files().first())) & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(m.service->message(), QStringLiteral("Gesichert in Dokumente › Quellix Besprechungen."));
        QCOMPARE(m.service->savedFile(), QDir(m.folder()).filePath(m.files().first()));
        QVERIFY(m.recoveries().isEmpty());
    }

    void twoMeetingsInOneMinute()
    {
        Meeting m;
        m.notes = true;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(m.start());
            m.engines.at(2 * i)->play(result("Eins"));
            m.stop();
        }
        QVERIFY(QTest::qWaitFor([&] { return m.service->message() == QStringLiteral("Gesichert als Notiz und Datei."); }, patience));
        QVERIFY(QTest::qWaitFor([&] { return m.files().size() == 4; }, patience));
        QCOMPARE(m.files(), (QStringList{"Besprechung 2026-03-03 09.05 2.html", "Besprechung 2026-03-03 09.05 2.md",
                                         "Besprechung 2026-03-03 09.05.html", "Besprechung 2026-03-03 09.05.md"}));
        QVERIFY(m.file(QStringLiteral("Besprechung 2026-03-03 09.05.html")).contains("<p><b>Ich:</b> Eins</p>"));
    }

    void nothingHeardSavesNothing()
    {
        Meeting m;
        QVERIFY(m.start());
        m.stop();
        QCOMPARE(m.service->message(), QStringLiteral("Nichts gehört, nichts gesichert."));
        QVERIFY(m.files().isEmpty());
        QVERIFY(m.recoveries().isEmpty());
    }

    void failedSaveIsKeptAndSavedLater()
    {
        Meeting m;
        // Where the folder should be there is a file: nothing can be saved.
        QDir().mkpath(m.dir.filePath(QStringLiteral("Dokumente")));
        QFile blocker(m.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(m.start());
        m.mic().play(result("Nicht verlieren"));
        m.stop();
        QCOMPARE(m.service->message(), QStringLiteral("Das Gespräch liess sich nicht sichern."));
        // The tile shows the failure whole, over nothing else.
        MeetingTile tile(*m.service, {});
        tile.resize(tile.sizeHint());
        tile.show();
        QCoreApplication::processEvents();
        QCOMPARE(LayoutFit::faults(&tile), QStringList());
        QVERIFY(tile.findChild<QLabel*>(QStringLiteral("meetingMessage"))->isVisible());
        QCOMPARE(m.service->lines().size(), 1);
        QCOMPARE(m.recoveries().size(), 1);

        // The next start of the program saves it.
        QVERIFY(QFile::remove(m.folder()));
        m.make();
        m.service->recover();
        QCOMPARE(m.files(), QStringList{"Besprechung 2026-03-03 09.05.md"});
        QVERIFY(m.file(m.files().first()).contains("Ich: Nicht verlieren"));
        QVERIFY(m.service->message().startsWith(QStringLiteral("Ein unterbrochenes Gespräch wurde")));
        QVERIFY(!m.service->savedFile().isEmpty());
        QVERIFY(m.recoveries().isEmpty());
    }

    void startFailures_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("message");
        // The engine's own reason, not a claim that none is set up.
        QTest::newRow("engine does not answer") << 0 << false << "Aufnahme nicht möglich: Spracherkennung ist gerade nicht verfügbar.";
        QTest::newRow("no microphone") << 1 << false << "Aufnahme nicht möglich: Kein Mikrofon gefunden.";
        QTest::newRow("no system channel") << 2 << true << "Nur dein Mikrofon: Der Ton der anderen liess sich nicht aufnehmen.";
    }
    void startFailures()
    {
        QFETCH(int, what);
        QFETCH(bool, runs);
        QFETCH(QString, message);
        Meeting m;
        m.engineMissing = what == 0;
        m.microphoneRefused = what == 1;
        m.systemEngineMissing = what == 2;
        m.make();
        QCOMPARE(m.start(), runs);
        QVERIFY(QTest::qWaitFor([&] { return m.service->message() == message; }, patience));
        QCOMPARE(m.service->isRunning(), runs);
        QVERIFY(!m.service->starting());
        QCOMPARE(SoundGate::quiet(), runs);
        if (runs) {
            m.mic().play(result("Allein"));
            m.stop();
            QCOMPARE(m.files().size(), 1);
        }
        QVERIFY(m.recoveries().isEmpty());
    }

    void toggleDuringStartIsIgnored()
    {
        Meeting m;
        m.service->toggle();
        QVERIFY(m.service->starting());
        m.service->toggle();
        m.service->toggle();
        QVERIFY(QTest::qWaitFor([&] { return m.service->isRunning(); }, patience));
        QCOMPARE(m.engines.size(), 2);
        m.service->toggle();
        QVERIFY(!m.service->isRunning());
    }

    void aNewOutputIsFollowed()
    {
        Meeting m;
        QVERIFY(m.start());
        AudioCaptureFake* monitor = m.captures.at(1);
        QCOMPARE(monitor->starts(), 1);
        m.outputChanged(); // something else changed on the server
        QCOMPARE(monitor->starts(), 1);
        m.output = QStringLiteral("kopfhoerer");
        m.outputChanged();
        QCOMPARE(monitor->starts(), 2);
        QVERIFY(monitor->isRunning());
        m.stop();
        m.outputChanged();
        QCOMPARE(monitor->starts(), 2);
    }

    void quitSavesTheMeeting()
    {
        Meeting m;
        QVERIFY(m.start());
        m.mic().finishDelayMs = 60000; // an engine that never finishes
        m.mic().play(result("Vor dem Beenden"));
        m.service->finishForQuit();
        QCOMPARE(m.files().size(), 1);
        QVERIFY(m.file(m.files().first()).contains("Ich: Vor dem Beenden"));
    }

    void channelConverts()
    {
        auto engine = std::make_unique<SpeechRecognizerFake>();
        SpeechRecognizerFake* fake = engine.get();
        SpeechChannel channel(std::move(engine));
        channel.open(QStringLiteral("de-DE"));
        QCOMPARE(channel.format(), (AudioCapture::Format{16000, 1}));
        // Already in the engine's format: the very same buffer.
        const PcmBuffer same = tone(16000, 1, 1600);
        const auto passed = channel.convert(same);
        QVERIFY(passed && passed->data.constData() == same.data.constData());
        QCOMPARE(channel.convertersMade(), 0);
        QCOMPARE(SpeechChannel::outputCapacity({48000, 2}, {16000, 1}, 4096), 2389);
        // A new converter at every change of the incoming format.
        qint64 out = 0;
        for (const PcmBuffer& b : {tone(48000, 2, 4800), tone(44100, 1, 4410), tone(48000, 2, 4800)}) {
            const auto converted = channel.convert(b);
            QVERIFY(converted);
            QCOMPARE(converted->format, channel.format());
            out += converted->frames();
        }
        QCOMPARE(channel.convertersMade(), 3);
        QVERIFY2(out > 2000 && out <= 4800, qPrintable(QString::number(out)));
        // After close nothing reaches the engine.
        channel.append(same);
        const qsizetype fed = fake->fedBytes();
        QCOMPARE(fed, same.data.size());
        QSignalSpy ended(&channel, &SpeechChannel::ended);
        channel.close();
        channel.append(same);
        QCOMPARE(fake->fedBytes(), fed);
        QCOMPARE(ended.size(), 1);
    }

    void aSlowEngineIsNotFedWithoutBound()
    {
        // Two hours of 100 ms pieces; the other side's engine takes only 0.8
        // of real time, the microphone's keeps up.
        Meeting m;
        QVERIFY(m.start());
        SpeechRecognizerFake& slow = m.system();
        slow.keepsUp = false;
        AudioCaptureFake& microphone = *m.captures.at(0);
        AudioCaptureFake& played = *m.captures.at(1);
        const PcmBuffer piece = tone(16000, 1, 1600);
        const qint64 bytesPerMs = 32;
        constexpr int pieces = 2 * 36000;
        qint64 largest = 0;
        int gapsAt = -1;
        for (int i = 0; i < pieces; ++i) {
            microphone.push(piece.data);
            played.push(piece.data);
            slow.take(piece.data.size() * 8 / 10);
            largest = std::max(largest, slow.backlogBytes());
            if (gapsAt < 0 && !m.service->lines().isEmpty())
                gapsAt = i;
        }
        const qint64 sound = qint64(pieces) * piece.data.size();
        QVERIFY2(largest <= SpeechChannel::maxBacklogMs * bytesPerMs + piece.data.size(), qPrintable(QString::number(largest)));
        // What the engine can take it is given: nearly 0.8 of the sound.
        QVERIFY2(slow.fedBytes() >= sound * 79 / 100, qPrintable(QString::number(double(slow.fedBytes()) / double(sound))));
        QCOMPARE(m.mic().fedBytes(), sound);
        // Not before the backlog is full; each gap stands in the transcript
        // where it begins, and the user is told.
        QVERIFY(gapsAt >= SpeechChannel::maxBacklogMs / 100 * 4);
        const QStringList lines = texts(m.service->lines());
        QVERIFY(lines.size() > 10);
        QCOMPARE(lines.filter(QStringLiteral("Andere: [Hier fehlt ein Stück")).size(), lines.size());
        QCOMPARE(m.service->message(), QStringLiteral("Die Spracherkennung kommt nicht nach: Im Protokoll fehlen Stücke, sie sind markiert."));
    }

    void closedGateFeedsNothing()
    {
        auto engine = std::make_unique<SpeechRecognizerFake>();
        SpeechRecognizerFake* fake = engine.get();
        SpeechChannel channel(std::move(engine));
        channel.open(QStringLiteral("de-DE"));
        auto capture = std::make_unique<AudioCaptureFake>();
        AudioCaptureFake* source = capture.get();
        MicrophoneTap tap(std::move(capture));
        bool open = false;
        tap.start(&channel, [&] { return open; });
        QCOMPARE(source->format(), channel.format());
        source->push(tone(16000, 1, 160).data);
        QCOMPARE(fake->fedBytes(), 0);
        open = true;
        source->push(tone(16000, 1, 160).data);
        QCOMPARE(fake->fedBytes(), 320);
    }

    void runningMeetingApp()
    {
        QTemporaryDir proc;
        const auto process = [&](int pid, const QString& exe, const QByteArray& cgroup) {
            const QString dir = proc.filePath(QString::number(pid));
            QDir().mkpath(dir);
            if (!exe.isEmpty())
                QFile::link(exe, dir + QStringLiteral("/exe"));
            QFile f(dir + QStringLiteral("/cgroup"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(cgroup);
        };
        process(7, QStringLiteral("/usr/bin/bash"), "0::/user.slice/session-2.scope\n");
        process(300, QStringLiteral("/usr/bin/bwrap"),
                "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                "app-flatpak-com.github.IsmaelMartinez.teams_for_linux-4242.scope\n");
        process(41, QStringLiteral("/opt/zoom/zoom"), "0::/user.slice\n");
        // A look-alike name is not the application.
        process(12, QStringLiteral("/usr/local/bin/zoomer"), "0::/\n");
        auto app = MeetingApps::running(proc.path());
        QVERIFY(app);
        QCOMPARE(app->name, QStringLiteral("Zoom"));
        QDir(proc.filePath(QStringLiteral("41"))).removeRecursively();
        app = MeetingApps::running(proc.path());
        QVERIFY(app);
        QCOMPARE(app->desktopId, QStringLiteral("com.github.IsmaelMartinez.teams_for_linux.desktop"));
        QDir(proc.filePath(QStringLiteral("300"))).removeRecursively();
        QVERIFY(!MeetingApps::running(proc.path()));
    }
};

QTEST_MAIN(TestMeetingService)
#include "tst_meeting_service.moc"
