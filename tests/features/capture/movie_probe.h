#pragma once

// Reads a movie back as a user's tools see it (ffprobe, ffmpeg), and makes
// the pictures the recording tests feed the writers. Qt Core only.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>

/// ffprobe's streams and format of the file, as JSON; empty when it cannot read it.
inline QJsonObject probe(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                        QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"), path});
    p.waitForFinished(20000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

/// Mono samples at 48 kHz of the movie's audio stream `stream`, as ffmpeg decodes it.
inline QVector<float> audioSamples(const QString& movie, int stream)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie, QStringLiteral("-map"),
                                       QStringLiteral("0:a:%1").arg(stream), QStringLiteral("-ac"), QStringLiteral("1"),
                                       QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-f"), QStringLiteral("f32le"),
                                       QStringLiteral("-")});
    p.waitForFinished(20000);
    const QByteArray raw = p.readAllStandardOutput();
    QVector<float> out(raw.size() / 4);
    std::memcpy(out.data(), raw.constData(), size_t(out.size()) * 4);
    return out;
}

/// The share of one frequency in the sound's energy (Goertzel), the median
/// over its sounding 50 ms windows: 1 for a pure tone, near 0 without it.
inline double toneShare(const QVector<float>& x, double hz)
{
    constexpr int window = 2400;
    const double c = 2 * std::cos(2 * M_PI * hz / 48000);
    QList<double> shares;
    for (qsizetype at = 0; at + window <= x.size(); at += window) {
        double s1 = 0, s2 = 0, energy = 0;
        for (qsizetype i = at; i < at + window; ++i) {
            const double s = x[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
            energy += double(x[i]) * x[i];
        }
        if (energy > 1e-3)
            shares << 2 * (s1 * s1 + s2 * s2 - c * s1 * s2) / (window * energy);
    }
    if (shares.size() < 4)
        return 0;
    std::sort(shares.begin(), shares.end());
    return shares.at(shares.size() / 2);
}

/// The part of the sound, in 50 ms windows, that sounds at all.
inline double sounding(const QVector<float>& x)
{
    constexpr int window = 2400;
    int loud = 0, all = 0;
    for (qsizetype at = 0; at + window <= x.size(); at += window, ++all) {
        double energy = 0;
        for (qsizetype i = at; i < at + window; ++i)
            energy += double(x[i]) * x[i];
        loud += energy > 1e-3;
    }
    return all ? double(loud) / all : 0;
}

/// 32-bit BGRX frame `n` of a moving gradient, so the encoder has real work;
/// `noise` does not compress.
inline QByteArray picture(QSize size, int n, bool noise = false)
{
    QByteArray pixels(qsizetype(size.width()) * size.height() * 4, Qt::Uninitialized);
    if (noise) {
        quint32 state = 2463534242u + quint32(n);
        for (char& c : pixels) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            c = char(state);
        }
        return pixels;
    }
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            char* p = pixels.data() + (qsizetype(y) * size.width() + x) * 4;
            p[0] = char((x + n * 4) & 0xff);
            p[1] = char((y * 2) & 0xff);
            p[2] = char((x ^ y) & 0xff);
            p[3] = 0;
        }
    }
    return pixels;
}
