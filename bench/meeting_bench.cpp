// Two measures of a meeting's sound path; never part of the tests.
//
// 1. Converting what the computer plays (48 kHz stereo) into the
//    recogniser's 16 kHz mono, piece by piece as the meeting's channel does,
//    against `sox <in> -r 16000 -c 1` on the same sound. sox reads a WAV
//    file and writes raw samples to /dev/null; its process start is measured
//    on a tenth of a second of the same sound and subtracted. Prints the
//    times for one hour of sound, the ratio (sox / ours, higher is better
//    for us) and how many times faster than real time ours runs. Needs sox.
// 2. The memory of a two-hour meeting whose engine keeps up with only 0.8
//    of real time: the real recogniser's WebSocket to a stand-in engine on
//    127.0.0.1 that reads at that pace (time runs 200 times faster than in
//    a meeting). Prints the growth of the resident set and how much sound
//    the channel left out to keep the engine's backlog bounded.

#include "bench_process.h"
#include "features/meeting/speech_channel.h"
#include "platform/fake/speech_recognizer_fake.h"

#include "core/module_library.h"
#include "platform/vosk/vosk_module_api.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr int rate = 48000;
constexpr int seconds = 300;
constexpr qint64 pieceFrames = 4096;

/// Speech-like sound: two tones that come and go, a little noise.
QByteArray sound(qint64 frames)
{
    QByteArray data(frames * 4, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(data.data());
    quint32 noise = 12345;
    for (qint64 f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        noise = noise * 1664525u + 1013904223u;
        const double v = 6000 * std::sin(2 * M_PI * 220 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 3 * t))
                         + 2000 * std::sin(2 * M_PI * 1300 * t) + double(qint16(noise >> 16)) / 16;
        s[2 * f] = s[2 * f + 1] = qint16(std::clamp(v, -32000.0, 32000.0));
    }
    return data;
}

bool writeWav(const QString& path, const QByteArray& pcm)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const auto u32 = [&](quint32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](quint16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF");
    u32(quint32(36 + pcm.size()));
    f.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    f.write("data");
    u32(quint32(pcm.size()));
    f.write(pcm);
    return true;
}

double soxMs(const QString& wav)
{
    const auto start = Bench::Clock::now();
    const pid_t pid = Bench::spawn({"sox", wav.toStdString(), "-t", "s16", "-r", "16000", "-c", "1", "/dev/null"});
    if (pid < 0) {
        Bench::sideFailed("sox", "cannot start");
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Bench::sideFailed("sox", "status " + std::to_string(status));
        return -1;
    }
    return Bench::msSince(start);
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

/// An engine slower than the sound: a WebSocket server that answers
/// nothing, behind a relay that passes on only `bytesPerTick` of what the
/// recogniser sends every 10 ms. What is not passed on stays with the
/// sender once the kernel's buffers are full.
class SlowEngine final : public QObject {
public:
    explicit SlowEngine(qint64 bytesPerTick) : m_server(QString(), QWebSocketServer::NonSecureMode), m_perTick(bytesPerTick)
    {
        if (!m_server.listen(QHostAddress::LocalHost) || !m_relay.listen(QHostAddress::LocalHost))
            std::printf("the stand-in engine cannot listen\n");
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& m) { heard += m.size(); });
        });
        connect(&m_relay, &QTcpServer::newConnection, this, [this] {
            m_in = m_relay.nextPendingConnection();
            m_in->setReadBufferSize(64 * 1024);
            m_out = new QTcpSocket(this);
            m_out->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            connect(m_out, &QTcpSocket::readyRead, this, [this] { m_in->write(m_out->readAll()); });
        });
        connect(&m_tick, &QTimer::timeout, this, [this] {
            if (!m_in || !m_out || m_out->state() != QAbstractSocket::ConnectedState)
                return;
            if (!m_clock.isValid())
                m_clock.start();
            // Paced by the clock, not by the ticks, which come late under load.
            const qint64 allowed = m_clock.elapsed() * m_perTick / 10 - m_passed;
            if (allowed > 0)
                m_passed += m_out->write(m_in->read(allowed));
        });
        m_tick.start(10);
    }
    quint16 port() const { return m_relay.serverPort(); }
    qint64 heard = 0;

private:
    QWebSocketServer m_server;
    QTcpServer m_relay;
    QTcpSocket* m_in = nullptr;
    QTcpSocket* m_out = nullptr;
    qint64 m_perTick;
    qint64 m_passed = 0;
    QElapsedTimer m_clock;
    QTimer m_tick;
};

/// Two hours of 16 kHz mono through the real recogniser to an engine at
/// 0.8 of real time, 200 times faster than a meeting.
void memoryOfALongMeeting()
{
    QString error;
    const auto* vosk = ModuleLibrary::open<VoskModuleApi>("libquellix_vosk.so", voskModuleEntry, voskModuleVersion, &error);
    if (!vosk) {
        std::printf("no recognition module: %s\n", qPrintable(error));
        return;
    }
    constexpr qint64 perSecond = 16000 * 2;
    constexpr int speedUp = 200;
    constexpr qint64 meetingSeconds = 2 * 3600;
    SlowEngine engine(perSecond * speedUp * 8 / 10 / 100);
    SpeechChannel channel(std::unique_ptr<SpeechRecognizer>(
        vosk->create(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(engine.port())))));
    channel.open(QStringLiteral("de-DE"));
    const QByteArray piece = sound(1600).left(3200); // 100 ms in the engine's format, as the capture hands it on
    const qint64 before = residentKb();
    qint64 fed = 0;
    QTimer feed;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // A millisecond of the bench is 200 ms of the meeting, by the clock.
        const qint64 due = std::min(clock.elapsed() * speedUp * perSecond / 1000, meetingSeconds * perSecond);
        while (fed + piece.size() <= due) {
            channel.append(PcmBuffer{{16000, 1}, piece});
            fed += piece.size();
        }
        if (fed + piece.size() > meetingSeconds * perSecond)
            loop.quit();
    });
    feed.start(10);
    loop.exec();
    const qint64 after = residentKb();
    std::printf("two hours at an engine of 0.8 x real time: resident set %+.1f MB (%.1f MB of sound fed, %.1f MB read "
                "by the engine, %.1f MB left out while it was behind; goal: the growth stays within a few MB)\n",
                double(after - before) / 1024, double(fed) / 1e6, double(engine.heard) / 1e6,
                double(channel.skippedBytes()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--memory") == 0) {
        memoryOfALongMeeting();
        return 0;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        std::printf("needs sox\n");
        return 1;
    }
    QTemporaryDir dir;
    const QByteArray pcm = sound(qint64(rate) * seconds);
    const QString wav = dir.filePath(QStringLiteral("meeting.wav"));
    const QString tiny = dir.filePath(QStringLiteral("tiny.wav"));
    if (!writeWav(wav, pcm) || !writeWav(tiny, pcm.left(rate / 10 * 4)))
        return 1;

    std::vector<double> ours, theirs, starts;
    qint64 outFrames = 0;
    for (int round = 0; round < 5; ++round) {
        SpeechChannel channel(std::make_unique<SpeechRecognizerFake>());
        const auto start = Bench::Clock::now();
        outFrames = 0;
        const qint64 pieceBytes = pieceFrames * 4;
        for (qint64 at = 0; at < pcm.size(); at += pieceBytes) {
            // Each piece arrives as its own buffer, as the sound server hands it on.
            const PcmBuffer piece{{rate, 2}, QByteArray(pcm.constData() + at, std::min(pieceBytes, pcm.size() - at))};
            if (const auto converted = channel.convert(piece))
                outFrames += converted->frames();
        }
        ours.push_back(Bench::msSince(start));
        theirs.push_back(soxMs(wav));
        starts.push_back(soxMs(tiny));
    }
    const double scale = 3600.0 / seconds;
    const double oursMs = Bench::median(ours) * scale;
    const double soxStart = Bench::median(starts);
    const double soxWork = (Bench::median(theirs) - soxStart) * scale;
    std::printf("48 kHz stereo to 16 kHz mono, one hour of sound (%d s measured, %lld frames out of %lld expected)\n",
                seconds, static_cast<long long>(outFrames), static_cast<long long>(qint64(16000) * seconds));
    std::printf("  ours, in pieces of %lld frames: %8.0f ms (%.0f x real time)\n", static_cast<long long>(pieceFrames), oursMs,
                3600000.0 / oursMs);
    std::printf("  sox -r 16000 -c 1:            %8.0f ms (its start, %.1f ms, subtracted)\n", soxWork, soxStart);
    // Within a thousandth of the sixteen thousand a second expected (the
    // filter holds back a few at the end).
    if (std::abs(outFrames - qint64(16000) * seconds) > qint64(16) * seconds)
        Bench::sideFailed("ours", "converted " + std::to_string(outFrames) + " frames");
    if (Bench::ratiosValid())
        std::printf("  ratio sox / ours: %.2f (goal >= 1; real time goal >= 100 x)\n", soxWork / oursMs);
    memoryOfALongMeeting();
    return Bench::exitStatus();
}
