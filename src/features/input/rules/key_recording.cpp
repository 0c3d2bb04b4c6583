#include "features/input/rules/key_recording.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }

} // namespace

QString KeyRecording::prefix(KeySoundProfile profile)
{
    switch (profile) {
    case KeySoundProfile::cherry: return QStringLiteral("cherry");
    case KeySoundProfile::pellwinClick: return QStringLiteral("pclick");
    case KeySoundProfile::pellwinTick: return QStringLiteral("ptick");
    default: return QString();
    }
}

QStringList KeyRecording::setOf(const QStringList& fileNames, const QString& prefix)
{
    QStringList out;
    if (prefix.isEmpty())
        return out;
    const QString start = prefix + QLatin1Char('-');
    for (const QString& name : fileNames) {
        if (name.startsWith(start) && name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
            out << name;
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<QVector<float>> KeyRecording::readWav(const QByteArray& bytes)
{
    if (bytes.size() < 12 || bytes.size() > maxFileSize)
        return std::nullopt;
    const char* d = bytes.constData();
    if (std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const qsizetype size = bytes.size();
    bool haveFormat = false;
    quint16 format = 0, channels = 0, bits = 0, blockAlign = 0;
    quint32 rate = 0;
    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const char* chunk = d + pos;
        const quint32 length = u32(chunk + 4);
        const qsizetype body = pos + 8;
        // A chunk running past the end is cut to what is there (writers that
        // never went back to fill in the length), for the samples only.
        const qsizetype available = std::min<qsizetype>(qsizetype(length), size - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16)
                return std::nullopt;
            format = u16(d + body);
            channels = u16(d + body + 2);
            rate = u32(d + body + 4);
            blockAlign = u16(d + body + 12);
            bits = u16(d + body + 14);
            if (format == formatExtensible) {
                if (available < 26)
                    return std::nullopt;
                format = u16(d + body + 24); // the sub-format GUID's first two bytes
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || channels != 1 || rate != quint32(sampleRate))
                return std::nullopt;
            const bool pcm16 = format == formatPcm && bits == 16 && blockAlign == 2;
            const bool float32 = format == formatFloat && bits == 32 && blockAlign == 4;
            if (!pcm16 && !float32)
                return std::nullopt;
            const qsizetype frames = available / blockAlign;
            if (frames == 0)
                return std::nullopt;
            QVector<float> out(frames);
            const char* p = d + body;
            for (qsizetype i = 0; i < frames; ++i) {
                if (pcm16) {
                    out[i] = float(qint16(u16(p + 2 * i))) / 32768.0f;
                } else {
                    float v;
                    const quint32 raw = u32(p + 4 * i);
                    std::memcpy(&v, &raw, 4);
                    out[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
                }
            }
            return out;
        }
        // Chunks are padded to an even length.
        const qsizetype next = body + qsizetype(length) + (length & 1);
        if (next <= pos)
            return std::nullopt;
        pos = next;
    }
    return std::nullopt;
}

QVector<float> KeyRecording::resampled(const QVector<float>& samples, double from, double to)
{
    if (samples.isEmpty() || !(from > 0) || !(to > 0) || from == to)
        return samples;
    const double ratio = from / to;
    const auto frames = qsizetype(std::floor(double(samples.size()) * to / from));
    QVector<float> out(std::max<qsizetype>(frames, 1));
    const qsizetype last = samples.size() - 1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const double at = double(i) * ratio;
        const auto k = std::min<qsizetype>(qsizetype(at), last);
        const double f = at - double(k);
        const float next = samples[std::min(k + 1, last)];
        out[i] = float(samples[k] + (next - samples[k]) * f);
    }
    return out;
}

QByteArray KeyRecording::wav16(const QVector<float>& samples, int rate, int channels)
{
    const quint32 dataBytes = quint32(samples.size()) * 2u * quint32(channels);
    QByteArray out;
    out.reserve(44 + int(dataBytes));
    const auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    put32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    put32(16);
    put16(formatPcm);
    put16(quint16(channels));
    put32(quint32(rate));
    put32(quint32(rate) * 2u * quint32(channels));
    put16(quint16(2 * channels));
    put16(16);
    out.append("data", 4);
    put32(dataBytes);
    for (float v : samples) {
        const auto s = qint16(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        for (int c = 0; c < channels; ++c)
            put16(quint16(s));
    }
    return out;
}
