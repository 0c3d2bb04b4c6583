#pragma once

// A moving picture with a clock drawn into its bottom-left corner as a bar
// code, and the count of the distinct pictures a movie holds of it, as
// ffmpeg decodes the movie: a recording that misses a frame shows one clock
// reading fewer. Shared by the recording tests and the recording bench.

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cmath>

class FrameCounter final : public QWidget {
public:
    /// The clock's readings a second: twice the movie's frame rate, so that
    /// every frame taken on time shows a reading of its own.
    static constexpr int rate = 60;
    static constexpr int bits = 16;
    static constexpr int cell = 40;

    FrameCounter() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setWindowTitle(QStringLiteral("Bildzähler"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        // Looked at twice a reading, drawn once a reading.
        connect(timer, &QTimer::timeout, this, [this] {
            if (reading() != m_shown)
                update();
        });
        timer->start(1000 / rate / 2);
    }

    /// The reading at this moment.
    int reading() const { return int(m_clock.elapsed() * rate / 1000); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int now = reading();
        m_shown = now;
        // Bands whose colours move, and a box that crosses them: the encoder
        // has a whole moving picture to do.
        for (int x = 0; x < width(); x += 40)
            p.fillRect(QRect(x, 0, 40, height()), QColor::fromHsv((x / 40 * 23 + now * 5) % 360, 200, 220));
        p.fillRect(QRect((now * 13) % qMax(1, width()), (now * 7) % qMax(1, height()), 200, 120), Qt::white);
        // The reading in Gray code: one bit changes from one to the next.
        const unsigned gray = unsigned(now) ^ (unsigned(now) >> 1);
        for (int b = 0; b < bits; ++b)
            p.fillRect(QRect(b * cell, height() - cell, cell, cell), (gray >> b) & 1 ? Qt::white : Qt::black);
    }

private:
    QElapsedTimer m_clock;
    int m_shown = -1;
};

/// The distinct clock readings in a movie whose picture has the counter at
/// its bottom-left corner, and the frames the movie should hold between its
/// first and its last reading.
struct CountedFrames {
    int frames = 0;
    int distinct = 0;
    int expected = 0;
    /// The share of the expected frames that shows no reading of its own.
    double missing() const { return expected > 0 ? qMax(0.0, double(expected - distinct) / expected) : 1.0; }
};

inline CountedFrames countFrames(const QString& movie, int fps = 30)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie, QStringLiteral("-fps_mode"),
                  QStringLiteral("passthrough"), QStringLiteral("-vf"),
                  QStringLiteral("crop=%1:%2:0:ih-%2,scale=%3:1:flags=area").arg(FrameCounter::bits * FrameCounter::cell).arg(FrameCounter::cell).arg(FrameCounter::bits),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
                  QStringLiteral("-")});
    ffmpeg.waitForFinished(300000);
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    CountedFrames counted;
    QSet<int> seen;
    int first = -1;
    int last = -1;
    for (qsizetype at = 0; at + FrameCounter::bits <= raw.size(); at += FrameCounter::bits) {
        unsigned gray = 0;
        for (int b = 0; b < FrameCounter::bits; ++b)
            gray |= (quint8(raw.at(at + b)) > 128 ? 1u : 0u) << b;
        unsigned value = 0;
        for (unsigned g = gray; g; g >>= 1)
            value ^= g;
        ++counted.frames;
        seen.insert(int(value));
        if (first < 0)
            first = int(value);
        last = int(value);
    }
    counted.distinct = int(seen.size());
    if (first >= 0 && last >= first)
        counted.expected = int(std::lround(double(last - first) * fps / FrameCounter::rate)) + 1;
    return counted;
}
