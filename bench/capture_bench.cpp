// Stitching and the image editor's renderer against ImageMagick, the tool a
// user would reach for. Both sides read the same PNG files and write a PNG;
// the start of one "convert" process (a 1 × 1 picture) is subtracted from
// its times. Each side runs five times and its median counts, as a shared
// machine's load comes and goes. Prints ratios (ours ÷ convert); the goal
// is at most 0.5 each.
//   build/release/bin/capture_bench

#include "bench_process.h"
#include "features/capture/image_edit_engine.h"
#include "features/capture/png_writer.h"
#include "features/capture/scrolling_capture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

double convert(const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("convert"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        Bench::sideFailed("convert " + args.join(QLatin1Char(' ')).left(60).toStdString(),
                          "exit code " + std::to_string(p.exitCode()));
    return t.nsecsElapsed() / 1e6;
}

/// A page of distinct rows, seen through a 1080-row window scrolled by 900
/// rows a strip.
QStringList makeStrips(const QTemporaryDir& dir)
{
    QStringList paths;
    for (int s = 0; s < 8; ++s) {
        QImage strip(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < strip.height(); ++y) {
            const int row = s * 900 + y;
            const QRgb c = qRgb(row % 256, (row / 256) % 256, (row * 7) % 256);
            auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                line[x] = (x / 64) % 2 ? c : qRgb(255 - qRed(c), 200, 40);
        }
        paths.append(dir.filePath(QStringLiteral("strip%1.png").arg(s)));
        strip.save(paths.constLast());
    }
    return paths;
}

constexpr int runs = 5;

double medianOf(const std::function<double()>& once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(once());
    return Bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        std::printf("convert (ImageMagick) is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::white);
    dot.save(dir.filePath(QStringLiteral("dot.png")));
    const double start =
        medianOf([&] { return convert({dir.filePath(QStringLiteral("dot.png")), dir.filePath(QStringLiteral("dot2.png"))}); });

    const QStringList strips = makeStrips(dir);
    const double ours = medianOf([&] {
        QElapsedTimer t;
        t.start();
        QList<QImage> images;
        for (const QString& s : strips)
            images.append(QImage(s));
        QFile out(dir.filePath(QStringLiteral("ours.png")));
        if (!out.open(QIODevice::WriteOnly) || out.write(PngWriter::encode(ScrollingCapture::stitch(images))) <= 0)
            Bench::sideFailed("stitch ours", "the stitched capture was not written");
        return t.nsecsElapsed() / 1e6;
    });
    const double theirs =
        medianOf([&] { return convert(strips + QStringList{QStringLiteral("-append"), dir.filePath(QStringLiteral("theirs.png"))}); }) - start;
    std::printf("stitch 8 × 1920×1080: ours %.0f ms, convert -append %.0f ms\n", ours, theirs);
    if (Bench::ratiosValid())
        std::printf("  ratio %.2f (goal 0.5 or less)\n", ours / theirs);

    QImage photo(6000, 4000, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient g(0, 0, 6000, 4000);
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(230, 190, 120));
        p.fillRect(photo.rect(), g);
    }
    const QString input = dir.filePath(QStringLiteral("photo.png"));
    photo.save(input);
    ImageEditPlan plan;
    QStringList draw{input, QStringLiteral("-fill"), QStringLiteral("black")};
    for (int i = 0; i < 10; ++i) {
        plan.redactions.append(UnitRectangle::make(0.05 + i * 0.09, 0.1, 0.05, 0.2));
        const int x = int((0.05 + i * 0.09) * 6000);
        draw << QStringLiteral("-draw") << QStringLiteral("rectangle %1,400 %2,1200").arg(x).arg(x + 300);
    }
    plan.watermark = QStringLiteral("Vertraulich");
    plan.padding = 16;
    draw << QStringLiteral("-fill") << QStringLiteral("white") << QStringLiteral("-draw")
         << QStringLiteral("text 24,3960 'Vertraulich'") << QStringLiteral("-bordercolor") << QStringLiteral("white")
         << QStringLiteral("-border") << QStringLiteral("16") << dir.filePath(QStringLiteral("theirs-edit.png"));
    const double oursEdit = medianOf([&] {
        QElapsedTimer t;
        t.start();
        auto rendered = ImageEditEngine::render(input, plan);
        auto* image = std::get_if<QImage>(&rendered);
        if (!image)
            Bench::sideFailed("render ours", "the picture was not rendered");
        else if (ImageEditEngine::save(*image, dir.filePath(QStringLiteral("ours-edit.png"))))
            Bench::sideFailed("render ours", "the picture was not saved");
        return t.nsecsElapsed() / 1e6;
    });
    const double theirsEdit = medianOf([&] { return convert(draw); }) - start;
    std::printf("render 24 MP, 10 boxes, watermark, border: ours %.0f ms, convert %.0f ms\n", oursEdit, theirsEdit);
    if (Bench::ratiosValid())
        std::printf("  ratio %.2f (goal 0.5 or less)\n", oursEdit / theirsEdit);
    return Bench::exitStatus();
}
