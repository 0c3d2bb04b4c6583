// The cover colour (the mean colour of a 3000 × 3000 JPEG, decoded from the
// file) against ImageMagick, which a user would reach for:
//   convert cover.jpg -format "%[fx:mean.r] …" info:
// the same operation (the mean of every pixel, not a resample) with the same
// output, checked: both colours must agree within one step per channel.
// Both sides are processes started from nothing for each picture: ours is
// this bench in its "colour" mode (Qt's start, the JPEG decode, the mean),
// theirs is convert; each process's whole run is counted. Interleaved rounds,
// the order turning each round, medians. Left out: the program's own
// in-process decode is printed beside, not compared (a resident program has
// no process to start).
//
//     cover_bench [rounds]      (default 9)

#include "features/nowplaying/now_playing.h"

#include "bench_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<QColor> ourColour(const QString& file)
{
    QImageReader reader(file);
    reader.setAllocationLimit(256);
    return NowPlaying::averageColor(reader.read());
}

/// "r g b" as 0–255 integers, or nothing.
std::optional<QColor> parse(const std::string& text)
{
    int r = -1, g = -1, b = -1;
    if (std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b) != 3)
        return std::nullopt;
    return QColor(r, g, b);
}

bool close(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "colour") == 0) {
        QCoreApplication app(argc, argv);
        const auto colour = ourColour(QString::fromLocal8Bit(argv[2]));
        if (!colour)
            return 1;
        std::printf("%d %d %d\n", colour->red(), colour->green(), colour->blue());
        return 0;
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    // A cover-like picture: colour fields, shapes and grain, saved as a
    // camera or a shop would (quality 90), so the decoder meets real entropy.
    QImage picture(3000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient g(0, 0, 3000, 3000);
    g.setColorAt(0, QColor(200, 40, 10));
    g.setColorAt(1, QColor(10, 60, 220));
    painter.fillRect(picture.rect(), g);
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 120 + int(random.bounded(120)), 80 + int(random.bounded(170))));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(3000.0), random.bounded(3000.0)), 40 + random.bounded(400.0),
                            40 + random.bounded(400.0));
    }
    painter.end();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int n = int(random.bounded(25)) - 12;
            line[x] = qRgb(std::clamp(qRed(line[x]) + n, 0, 255), std::clamp(qGreen(line[x]) + n, 0, 255),
                           std::clamp(qBlue(line[x]) + n, 0, 255));
        }
    }
    const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
    picture.save(cover, "JPEG", 90);

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::vector<std::string> ours{self, "colour", cover.toStdString()};
    const std::vector<std::string> theirs{
        "convert", cover.toStdString(), "-format",
        "%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)]", "info:"};
    std::printf("cover colour of a 3000x3000 JPEG (%lld KB), %d interleaved rounds, each side a fresh process\n",
                static_cast<long long>(QFileInfo(cover).size() / 1024), rounds);
    std::vector<double> ourMs, theirMs, inProcessMs;
    for (int round = 0; round < rounds; ++round) {
        Bench::Measured a, b;
        if (round % 2 == 0) {
            a = Bench::measure(ours);
            b = Bench::measure(theirs);
        } else {
            b = Bench::measure(theirs);
            a = Bench::measure(ours);
        }
        const auto ourColourSeen = parse(a.output);
        const auto theirColour = parse(b.output);
        if (a.status != 0 || b.status != 0 || !ourColourSeen || !theirColour || !close(*ourColourSeen, *theirColour)) {
            Bench::sideFailed("round " + std::to_string(round + 1),
                              "the colours differ or a side failed: ours «" + a.output + "», convert «" + b.output + "»");
            return Bench::exitStatus();
        }
        QElapsedTimer t;
        t.start();
        (void)ourColour(cover);
        inProcessMs.push_back(double(t.nsecsElapsed()) / 1e6);
        ourMs.push_back(a.ms);
        theirMs.push_back(b.ms);
        std::printf("  round %d: ours %7.1f ms, convert %7.1f ms (colour %s)\n", round + 1, a.ms, b.ms,
                    qPrintable(ourColourSeen->name()));
    }
    const double o = Bench::median(ourMs), t = Bench::median(theirMs);
    std::printf("medians: ours %.1f ms, convert %.1f ms; ratio ours / convert %.2f (in-process decode and mean alone: %.1f ms)\n",
                o, t, o / t, Bench::median(inProcessMs));
    return 0;
}
