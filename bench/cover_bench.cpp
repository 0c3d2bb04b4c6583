// The cover colour against ImageMagick, which a user would reach for:
//   convert cover.jpg -resize 1x1! txt:
// on a 3000 × 3000 JPEG. Both sides start from the file on disk; ImageMagick's
// process start (a 1 × 1 picture through the same command) is subtracted.
// Prints times and the ratio (theirs ÷ ours).

#include "features/nowplaying/now_playing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double convertMs(const QString& file)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("convert"), {file, QStringLiteral("-resize"), QStringLiteral("1x1!"), QStringLiteral("txt:")});
    p.waitForFinished(60000);
    return t.nsecsElapsed() / 1e6;
}

double oursMs(const QString& file)
{
    QElapsedTimer t;
    t.start();
    QImageReader reader(file);
    reader.setAllocationLimit(256);
    const QImage image = reader.read();
    const auto color = NowPlaying::averageColor(image);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!color)
        std::fprintf(stderr, "no colour\n");
    return ms;
}

double best(const std::function<double()>& run, int rounds)
{
    double b = 1e18;
    for (int i = 0; i < rounds; ++i)
        b = std::min(b, run());
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QImage picture(3000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient g(0, 0, 3000, 3000);
    g.setColorAt(0, QColor(200, 40, 10));
    g.setColorAt(1, QColor(10, 60, 220));
    painter.fillRect(picture.rect(), g);
    painter.end();
    const QString big = dir.filePath(QStringLiteral("cover.jpg"));
    const QString tiny = dir.filePath(QStringLiteral("tiny.jpg"));
    picture.save(big, "JPEG", 90);
    picture.scaled(1, 1).save(tiny, "JPEG", 90);

    const double start = best([&] { return convertMs(tiny); }, 3);
    const double theirs = best([&] { return convertMs(big); }, 3) - start;
    const double ours = best([&] { return oursMs(big); }, 3);
    std::printf("cover colour of a 3000x3000 JPEG\n");
    std::printf("  ours (decode + average): %8.1f ms\n", ours);
    std::printf("  convert -resize 1x1!:    %8.1f ms (process start %.1f ms subtracted)\n", theirs, start);
    std::printf("  ratio (theirs / ours):   %8.2f\n", theirs / ours);
    return 0;
}
