#pragma once

// A window whose colour steps every 100 ms: a frame counter that a
// recording must show advancing, and that must sit where it is on screen;
// and a frame of the movie to look for it in.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>

class ColourTicker final : public QWidget {
public:
    explicit ColourTicker(Qt::WindowFlags flags = Qt::FramelessWindowHint) : QWidget(nullptr, flags)
    {
        setWindowTitle(QStringLiteral("Zähler"));
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++m_count;
            update();
        });
        timer->start(100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromHsv((m_count * 37) % 360, 255, 230));
    }

private:
    int m_count = 0;
};

/// One frame of the movie at `seconds`, decoded by ffmpeg into `png`.
inline QImage frameAt(const QString& movie, double seconds, const QString& png)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                                       QString::number(seconds), QStringLiteral("-i"), movie, QStringLiteral("-frames:v"),
                                       QStringLiteral("1"), png});
    p.waitForFinished(20000);
    return QImage(png);
}
