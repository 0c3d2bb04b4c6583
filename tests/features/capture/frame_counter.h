#pragma once

// A moving picture with a clock drawn into its bottom-left corner as a bar
// code, and the count of the distinct pictures a movie holds of it, as
// ffmpeg decodes the movie: a recording that misses a frame shows one clock
// reading fewer. Shared by the recording tests and the recording bench.

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>
#include <utility>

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

    /// One window of moving picture in the screen's bottom-left corner, the
    /// rest of the screen still, as a user records a video playing; the
    /// clock sits in its corner, and so in the screen's, where movies are read.
    static QRect cornerWindow(const QRect& screen) { return QRect(screen.left(), screen.bottom() + 1 - 450, 800, 450); }

    /// Writes each reading it draws to `path`, a line each: what the picture
    /// itself showed, for telling its own delays (a process held up on busy
    /// cores) from a recorder's.
    bool logDrawnTo(const QString& path)
    {
        m_log = std::make_unique<QFile>(path);
        return m_log->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int now = reading();
        m_shown = now;
        if (m_log)
            m_log->write(QByteArray::number(now) + '\n');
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
    std::unique_ptr<QFile> m_log;
};

/// The distinct clock readings in a movie whose picture has the counter at
/// its bottom-left corner, and the frames the movie should hold between its
/// first and its last reading.
struct CountedFrames {
    int frames = 0;
    int distinct = 0;
    int expected = 0;
    /// The first and the last reading in the movie.
    int first = -1;
    int last = -1;
    /// Where frames are missing between two readings: the slot (from 0, the
    /// first reading's) after which they are, and how many.
    QList<std::pair<int, int>> gaps;
    /// The share of the expected frames that shows no reading of its own.
    double missing() const { return expected > 0 ? qMax(0.0, double(expected - distinct) / expected) : 1.0; }
    /// The share of the expected frames in the gaps: slots in which the
    /// movie held its last picture. A recorder that grabs late and then
    /// twice within one slot keeps as many readings as slots, so missing()
    /// does not see what it held meanwhile; this does.
    double held() const
    {
        int count = 0;
        for (const auto& gap : gaps)
            count += gap.second;
        return expected > 0 ? double(count) / expected : 1.0;
    }
    /// The gaps as a line: "2 after slot 40, 1 after slot 97".
    QString gapsText() const
    {
        QStringList where;
        for (const auto& [slot, count] : gaps)
            where << QStringLiteral("%1 after slot %2").arg(count).arg(slot);
        return where.join(QStringLiteral(", "));
    }
};

/// What a movie's clock readings, in the movie's order, say of its frames.
/// At 30 frames a second the clock moves two readings a frame, so a steady
/// grab keeps one parity of reading throughout, and the first and the last
/// reading lie twice the slots between them apart. A grab at either end
/// served sooner or later than the rest (the first is often served at once,
/// the rest a few milliseconds later) shows the other parity: it is taken
/// as the reading of its slot, found from its neighbour by the whole slots
/// nearest to the distance between them (the fewer on a tie, at least one).
/// Left as it was, that end made the distance odd, and rounding it counted
/// a frame missing that every slot held, or hid one that was.
inline CountedFrames countReadings(const QList<int>& readings, int fps = 30)
{
    CountedFrames counted;
    counted.frames = int(readings.size());
    if (readings.isEmpty())
        return counted;
    counted.distinct = int(QSet<int>(readings.cbegin(), readings.cend()).size());
    counted.first = readings.constFirst();
    counted.last = readings.constLast();
    int first = counted.first;
    int last = counted.last;
    const qsizetype n = readings.size();
    if (FrameCounter::rate == 2 * fps && n >= 3) {
        qsizetype odd = 0;
        for (int r : readings)
            odd += r & 1;
        const int parity = 2 * odd > n ? 1 : 0;
        const auto apart = [](int step) { return qMax(1, step / 2); };
        const int second = readings.at(1);
        if ((first & 1) != parity && ((second - first) & 1))
            first = second - 2 * apart(second - first);
        const int penultimate = readings.at(n - 2);
        if ((last & 1) != parity && ((last - penultimate) & 1))
            last = penultimate + 2 * apart(last - penultimate);
    }
    if (last >= first)
        counted.expected = int(std::lround(double(last - first) * fps / FrameCounter::rate)) + 1;
    // A step of two slots or more between two readings is a slot without a
    // frame; one of a slot and a half is a grab served late, as above.
    const int perSlot = qMax(1, FrameCounter::rate / fps);
    for (qsizetype i = 1; i < n; ++i) {
        const int from = i == 1 ? first : readings.at(i - 1);
        const int to = i == n - 1 ? last : readings.at(i);
        if (const int apart = (to - from) / perSlot; apart > 1)
            counted.gaps.append({(from - first) / perSlot, apart - 1});
    }
    return counted;
}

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
    QList<int> readings;
    for (qsizetype at = 0; at + FrameCounter::bits <= raw.size(); at += FrameCounter::bits) {
        unsigned gray = 0;
        for (int b = 0; b < FrameCounter::bits; ++b)
            gray |= (quint8(raw.at(at + b)) > 128 ? 1u : 0u) << b;
        unsigned value = 0;
        for (unsigned g = gray; g; g >>= 1)
            value ^= g;
        readings.append(int(value));
    }
    return countReadings(readings, fps);
}

/// The share of a movie's frame slots in which the picture itself drew no
/// new reading (`drawn`: its FrameCounter::logDrawnTo file): frames no
/// recorder could have kept.
inline double undrawnShare(const QString& drawn, const CountedFrames& counted, int fps = 30)
{
    if (counted.first < 0 || counted.last < counted.first)
        return 0;
    QFile log(drawn);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    const int from = counted.first * fps / FrameCounter::rate;
    const int to = counted.last * fps / FrameCounter::rate;
    QSet<int> drawnSlots;
    for (const QByteArray& line : log.readAll().split('\n')) {
        bool ok = false;
        const int slot = line.toInt(&ok) * fps / FrameCounter::rate;
        if (ok && slot >= from && slot <= to)
            drawnSlots.insert(slot);
    }
    return 1.0 - double(drawnSlots.size()) / double(to - from + 1);
}
