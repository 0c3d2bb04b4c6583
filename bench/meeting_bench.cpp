// Converting what the computer plays (48 kHz stereo) into the recogniser's
// 16 kHz mono, piece by piece as the meeting's channel does, against
// `sox <in> -r 16000 -c 1` on the same sound. sox reads a WAV file and
// writes raw samples to /dev/null; its process start is measured on a
// tenth of a second of the same sound and subtracted. Prints the times for
// one hour of sound, the ratio (sox / ours, higher is better for us) and
// how many times faster than real time ours runs. Never part of the tests;
// needs sox.

#include "bench_process.h"
#include "features/meeting/speech_channel.h"
#include "platform/fake/speech_recognizer_fake.h"

#include <QCoreApplication>
#include <QFile>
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
    if (pid < 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Bench::msSince(start) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    std::printf("  ratio sox / ours: %.2f (goal >= 1; real time goal >= 100 x)\n", soxWork / oursMs);
    return 0;
}
