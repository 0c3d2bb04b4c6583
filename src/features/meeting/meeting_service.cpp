#include "features/meeting/meeting_service.h"

#include "core/paths.h"
#include "core/prefs.h"
#include "core/regular_file.h"
#include "core/safe_file.h"
#include "core/sound_gate.h"
#include "core/unix_socket.h"
#include "features/capture/service/capture_files.h"
#include "features/meeting/service/meeting_apps.h"
#include "platform/audio_server.h"
#include "platform/desktop_entries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMeeting, "ch.tarnwick.quellix.meeting")

namespace {

/// Far above a day-long transcript: a larger file is no recovery of ours.
constexpr qint64 recoveryMaxBytes = 64 * 1024 * 1024;

const QString cannotRecord = QStringLiteral("Aufnahme nicht möglich: ");
const QString noMicrophone = cannotRecord + QStringLiteral("Kein Mikrofon gefunden.");
const QString onlyMicrophone = QStringLiteral("Nur dein Mikrofon: Der Ton der anderen liess sich nicht aufnehmen.");
const QString notSaved = QStringLiteral("Das Gespräch liess sich nicht sichern.");
const QString saved = QStringLiteral("Gesichert in Dokumente › Quellix Besprechungen.");
const QString language = QStringLiteral("de-DE");
const QString behind = QStringLiteral("Die Spracherkennung kommt nicht nach: Im Protokoll fehlen Stücke, sie sind markiert.");
const QString gap = QStringLiteral("[Hier fehlt ein Stück: Die Spracherkennung kam nicht nach.]");

/// The microphone, the sound server and the documents folder of the session.
class SessionParts final : public MeetingService::Parts {
public:
    std::unique_ptr<SpeechRecognizer> recognizer() override { return SpeechRecognizer::create(); }
    std::unique_ptr<AudioCapture> capture(AudioCapture::Source source) override { return AudioCapture::create(source); }
    QString documents() const override { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
    QString recoveryFolder() const override { return Paths::dataFile(QStringLiteral("meetings")); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    bool notesWanted() const override { return Prefs::shared().meetingToNotes(); }
    std::optional<QString> runningApp() const override
    {
        const auto app = MeetingApps::running();
        if (!app)
            return std::nullopt;
        const auto entry = DesktopEntries::shared().byId(app->desktopId);
        return entry && !entry->name.isEmpty() ? entry->name : app->name;
    }
    QString defaultOutput() const override { return AudioServer::shared().defaultSink(); }
    void watchOutput(QObject* receiver, std::function<void()> changed) override
    {
        QObject::connect(&AudioServer::shared(), &AudioServer::changed, receiver, std::move(changed));
    }
};

} // namespace

MeetingService& MeetingService::shared()
{
    static MeetingService* service = [] {
        static SessionParts parts;
        auto* s = new MeetingService(parts, qApp);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, s, &MeetingService::finishForQuit);
        return s;
    }();
    return *service;
}

MeetingService::MeetingService(Parts& parts, QObject* parent) : QObject(parent), m_parts(parts)
{
    m_parts.watchOutput(this, [this] { outputMayHaveChanged(); });
}

void MeetingService::outputMayHaveChanged()
{
    if (!m_audioSink)
        return;
    const QString output = m_parts.defaultOutput();
    if (output == m_output)
        return;
    // The monitor of the new output: the record stream follows it.
    m_output = output;
    m_audioSink->restart();
}

MeetingService::~MeetingService()
{
    if (m_running)
        SoundGate::setQuiet(false);
    teardownTaps();
    dropChannels();
}

std::optional<QString> MeetingService::runningMeetingApp() const
{
    return m_parts.runningApp();
}

void MeetingService::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT changed();
}

void MeetingService::setLive(const QString& live)
{
    if (m_live == live)
        return;
    m_live = live;
    Q_EMIT changed();
}

void MeetingService::toggle()
{
    if (m_running)
        stop();
    else
        start();
}

void MeetingService::start()
{
    if (m_running || m_starting || m_stopping)
        return;
    // A meeting whose save failed earlier goes out before a new one begins.
    recover();
    m_starting = true;
    m_message.clear();
    Q_EMIT changed();
    const quint64 run = ++m_run;
    m_mic = new SpeechChannel(m_parts.recognizer(), this);
    connect(m_mic, &SpeechChannel::opened, this, [this, run] { micOpened(run); });
    connect(m_mic, &SpeechChannel::failed, this, [this, run](const QString& reason) {
        if (run != m_run || !m_starting)
            return;
        qCDebug(lcMeeting) << "recogniser for the microphone:" << reason;
        failStart(cannotRecord + reason);
    });
    m_mic->open(language);
}

void MeetingService::micOpened(quint64 run)
{
    if (run != m_run || !m_starting)
        return;
    m_started = m_parts.now();
    m_lines.clear();
    m_live.clear();
    m_savedFile.clear();
    openRecovery();
    read(m_mic, QStringLiteral("Ich"));
    Q_EMIT changed();
    m_tap = new MicrophoneTap(m_parts.capture(AudioCapture::Source::microphone), this);
    connect(m_tap, &MicrophoneTap::failed, this, &MeetingService::microphoneLost);
    m_tap->start(m_mic);
    // A capture that fails at once has ended this start already.
    if (run == m_run && m_starting)
        startSystemAudio(run);
}

void MeetingService::startSystemAudio(quint64 run)
{
    m_system = new SpeechChannel(m_parts.recognizer(), this);
    connect(m_system, &SpeechChannel::opened, this, [this, run] {
        if (run != m_run || !m_system)
            return;
        m_audioSink = new SystemAudioSink(m_parts.capture(AudioCapture::Source::systemAudio), this);
        connect(m_audioSink, &SystemAudioSink::failed, this, &MeetingService::systemAudioLost);
        m_output = m_parts.defaultOutput();
        m_audioSink->start(m_system);
        read(m_system, QStringLiteral("Andere"));
        becomeRunning(run);
    });
    connect(m_system, &SpeechChannel::failed, this, [this, run](const QString&) {
        if (run != m_run)
            return;
        m_system->deleteLater();
        m_system = nullptr;
        setMessage(onlyMicrophone);
        becomeRunning(run);
    });
    m_system->open(language);
}

void MeetingService::becomeRunning(quint64 run)
{
    if (run != m_run || !m_starting)
        return;
    m_starting = false;
    m_running = true;
    // The monitor records whatever plays: our own sounds stay silent.
    SoundGate::setQuiet(true);
    Q_EMIT changed();
}

void MeetingService::failStart(const QString& message)
{
    ++m_run;
    teardownTaps();
    dropChannels();
    closeRecovery(true);
    m_starting = false;
    m_message = message;
    Q_EMIT changed();
}

void MeetingService::microphoneLost(const QString& reason)
{
    qCDebug(lcMeeting) << "microphone:" << reason;
    if (m_starting) {
        failStart(noMicrophone);
        return;
    }
    if (!m_running)
        return;
    // What was heard so far is kept: the meeting ends and is saved.
    stop();
    if (m_lines.isEmpty() || m_savedFile.isEmpty())
        setMessage(noMicrophone);
}

void MeetingService::systemAudioLost()
{
    if (m_audioSink) {
        m_audioSink->stop();
        m_audioSink->deleteLater();
        m_audioSink = nullptr;
    }
    if (m_system && !m_system->isClosing())
        m_system->close();
    setMessage(onlyMicrophone);
}

MeetingService::Reader* MeetingService::read(SpeechChannel* channel, const QString& speaker)
{
    auto* reader = new Reader;
    reader->speaker = speaker;
    reader->channel = channel;
    reader->pending = new QTimer(this);
    reader->pending->setSingleShot(true);
    reader->pending->setInterval(pendingMs);
    connect(reader->pending, &QTimer::timeout, this, [this, reader] {
        reader->written = reader->pendingText;
        commit(std::exchange(reader->pendingWords, QString()), reader->speaker);
    });
    connect(channel, &SpeechChannel::piece, this, [this, reader](const SpeechChannel::Piece& p) { onPiece(reader, p); });
    connect(channel, &SpeechChannel::ended, this, [this, reader] { onEnded(reader); });
    connect(channel, &SpeechChannel::fallingBehind, this, [this, reader] {
        // The words heard up to here come first, then the gap.
        if (reader->pending->isActive()) {
            reader->pending->stop();
            reader->written = reader->pendingText;
            commit(std::exchange(reader->pendingWords, QString()), reader->speaker);
        }
        commit(gap, reader->speaker);
        setMessage(behind);
    });
    m_readers.append(reader);
    return reader;
}

void MeetingService::onPiece(Reader* reader, const SpeechChannel::Piece& piece)
{
    const QString fresh = SpokenText::fresh(piece.text, reader->written);
    if (fresh.isEmpty()) {
        if (piece.isFinal)
            reader->written.clear();
        return;
    }
    setLive(reader->speaker + QStringLiteral(": ") + fresh);
    reader->pending->stop();
    reader->pendingWords.clear();
    if (piece.isFinal) {
        commit(fresh, reader->speaker);
        reader->written.clear();
        return;
    }
    reader->pendingWords = fresh;
    reader->pendingText = piece.text.trimmed();
    reader->pending->start();
}

void MeetingService::onEnded(Reader* reader)
{
    endReader(reader);
    finishWhenAllEnded();
}

void MeetingService::endReader(Reader* reader)
{
    if (reader->ended)
        return;
    reader->ended = true;
    // Words still waiting for their revision are written rather than lost.
    if (reader->pending->isActive()) {
        reader->pending->stop();
        commit(std::exchange(reader->pendingWords, QString()), reader->speaker);
    }
}

void MeetingService::finishWhenAllEnded()
{
    if (m_stopping && std::all_of(m_readers.cbegin(), m_readers.cend(), [](const Reader* r) { return r->ended; }))
        finishStop();
}

void MeetingService::commit(const QString& words, const QString& speaker)
{
    if (!m_started || words.isEmpty())
        return;
    const TranscriptLine line{double(m_started->msecsTo(m_parts.now())) / 1000.0, speaker, words};
    m_lines.append(line);
    m_live.clear();
    if (m_recovery.isOpen())
        appendRecovery(MeetingNote::recoveryLine(line));
    Q_EMIT changed();
}

void MeetingService::dropChannels()
{
    for (SpeechChannel* c : {m_mic, m_system})
        if (c) {
            c->disconnect(this);
            c->deleteLater();
        }
    m_mic = m_system = nullptr;
    for (Reader* r : std::as_const(m_readers)) {
        r->pending->stop();
        r->pending->deleteLater();
        delete r;
    }
    m_readers.clear();
}

void MeetingService::teardownTaps()
{
    if (m_tap) {
        m_tap->stop();
        m_tap->deleteLater();
        m_tap = nullptr;
    }
    if (m_audioSink) {
        m_audioSink->stop();
        m_audioSink->deleteLater();
        m_audioSink = nullptr;
    }
}

void MeetingService::stop()
{
    if (!m_running)
        return;
    m_stopping = true;
    m_running = false;
    Q_EMIT changed();
    teardownTaps();
    SoundGate::setQuiet(false);
    for (SpeechChannel* c : {m_mic, m_system})
        if (c)
            c->close();
    // Channels that are over already have nothing more to say. Finishing
    // frees every reader, so it comes once, after the last of them.
    for (Reader* r : std::as_const(m_readers))
        if (!r->channel || r->channel->hasEnded())
            endReader(r);
    finishWhenAllEnded();
}

void MeetingService::finishStop()
{
    if (!m_stopping)
        return;
    dropChannels();
    if (!m_started || m_lines.isEmpty()) {
        closeRecovery(true);
        m_stopping = false;
        m_message = QStringLiteral("Nichts gehört, nichts gesichert.");
        Q_EMIT changed();
        return;
    }
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const TranscriptLine& a, const TranscriptLine& b) { return a.offset < b.offset; });
    // Kept until the file is written: a failed save is saved at the next start.
    const bool ok = save(*m_started, m_lines);
    closeRecovery(ok);
    m_stopping = false;
    Q_EMIT changed();
}

bool MeetingService::save(const QDateTime& start, const QList<TranscriptLine>& lines)
{
    const QString folder = QDir(m_parts.documents()).filePath(folderName());
    const QByteArray document = MeetingNote::markdown(QStringLiteral("Besprechung"), start, lines).toUtf8();
    QString error;
    const auto path = CaptureFiles::saveNew(folder, MeetingNote::fileName(start, QTimeZone::systemTimeZone()), document,
                                            &error, true);
    if (!path) {
        qCWarning(lcMeeting) << "transcript not saved:" << error;
        m_message = notSaved;
        Q_EMIT changed();
        return false;
    }
    m_savedFile = *path;
    m_message = saved;
    Q_EMIT changed();
    if (m_parts.notesWanted())
        addNote(*path, start, lines);
    return true;
}

void MeetingService::addNote(const QString& markdownPath, const QDateTime& start, const QList<TranscriptLine>& lines)
{
    const QFileInfo md(markdownPath);
    const QString folder = md.absolutePath();
    const QString name = md.completeBaseName() + QStringLiteral(".html");
    const QByteArray body = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>%1</body></html>\n")
                                .arg(MeetingNote::html(QStringLiteral("Besprechung"), start, lines))
                                .toUtf8();
    QPointer<MeetingService> self(this);
    const QString file = markdownPath;
    QThreadPool::globalInstance()->start([self, folder, name, body, file] {
        const bool ok = CaptureFiles::saveNew(folder, name, body, nullptr, true).has_value();
        QMetaObject::invokeMethod(qApp, [self, ok, file] {
            // Only while that meeting is still the last one saved.
            if (self && self->m_savedFile == file)
                self->setMessage(ok ? QStringLiteral("Gesichert als Notiz und Datei.")
                                    : QStringLiteral("Datei gesichert, die Notiz liess sich nicht anlegen."));
        });
    });
}

void MeetingService::openRecovery()
{
    closeRecovery(false);
    if (m_parts.recoveryFolder().isEmpty() || !m_started || !QDir().mkpath(m_parts.recoveryFolder()))
        return;
    QFile::setPermissions(m_parts.recoveryFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_recovery.setFileName(QDir(m_parts.recoveryFolder())
                               .filePath(QStringLiteral("meeting-%1.jsonl").arg(m_started->toMSecsSinceEpoch())));
    if (!m_recovery.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcMeeting) << "no recovery file:" << m_recovery.errorString();
        return;
    }
    appendRecovery(MeetingNote::recoveryHeader(*m_started));
}

void MeetingService::appendRecovery(const QByteArray& bytes)
{
    // Unbuffered, so that a line is in the file as it is said, and a full
    // disk is seen at once. The lines stay in memory for the note itself.
    if (!UnixSocket::writeAll(m_recovery.handle(), bytes.constData(), bytes.size()))
        qCWarning(lcMeeting) << "recovery file not written:" << SafeFile::reason(errno);
}

void MeetingService::closeRecovery(bool remove)
{
    if (!m_recovery.isOpen())
        return;
    m_recovery.close();
    if (remove)
        m_recovery.remove();
}

void MeetingService::recover()
{
    if (m_parts.recoveryFolder().isEmpty() || m_running || m_starting || m_stopping)
        return;
    const QDir dir(m_parts.recoveryFolder());
    const QStringList files = dir.entryList({QStringLiteral("meeting-*.jsonl")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        const RegularFile::Contents contents = RegularFile::read(file.fileName(), recoveryMaxBytes);
        if (!contents.ok())
            continue;
        const auto recovered = MeetingNote::parseRecovery(contents.bytes);
        if (!recovered || recovered->lines.isEmpty()) {
            file.remove();
            continue;
        }
        QList<TranscriptLine> lines = recovered->lines;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TranscriptLine& a, const TranscriptLine& b) { return a.offset < b.offset; });
        if (!save(recovered->start, lines))
            return;
        file.remove();
        m_started = recovered->start;
        m_lines = lines;
        setMessage(QStringLiteral("Ein unterbrochenes Gespräch wurde in Dokumente › Quellix Besprechungen gesichert."));
    }
}

void MeetingService::finishForQuit()
{
    if (m_starting)
        failStart(QString());
    if (!m_running && !m_stopping)
        return;
    stop();
    QElapsedTimer waited;
    waited.start();
    while (m_stopping && waited.elapsed() < quitWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!m_stopping)
        return;
    // The engine did not answer in time: what is written is saved.
    for (Reader* r : std::as_const(m_readers))
        endReader(r);
    finishWhenAllEnded();
}
