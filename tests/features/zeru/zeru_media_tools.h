#pragma once

// Outside tools that make and measure the converter's test media: ffmpeg,
// ffprobe, exiv2, qpdf, gifsicle and vips, all run with an argument list
// and in the C locale: their output is read.

#include "core/run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace ZeruMediaTools {

struct Ran {
    int status = -1;
    QString out;
};

inline Ran run(const QString& program, const QStringList& args, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(Run::environment(Run::Locale::c));
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

/// The first missing tool of the list, or empty.
inline QString missing(const QStringList& tools)
{
    for (const QString& t : tools) {
        if (QStandardPaths::findExecutable(t).isEmpty())
            return t;
    }
    return {};
}

/// ffmpeg with the arguments after "-y"; true when it wrote the file.
inline bool ffmpeg(const QStringList& args)
{
    return run(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args).status == 0;
}

/// A test clip from the lavfi test source: seconds, size, rate, with a tone
/// when `sound`; extra output arguments (codec, metadata) at the end.
inline bool clip(const QString& path, double seconds, const QString& size, int rate, bool sound, const QStringList& extra = {})
{
    QStringList args{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
    if (sound)
        args << QStringList{"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
    if (extra.isEmpty())
        args << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    args << extra;
    if (sound && !extra.contains(QStringLiteral("-c:a")))
        args << QStringList{"-c:a", "aac"};
    args << QStringList{"-shortest", path};
    return ffmpeg(args);
}

/// ffprobe's streams and format as JSON.
inline QJsonObject probe(const QString& path)
{
    const Ran r = run(QStringLiteral("ffprobe"), {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", path});
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

inline QJsonObject stream(const QJsonObject& probed, const QString& type)
{
    for (const auto& s : probed.value(QStringLiteral("streams")).toArray()) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return s.toObject();
    }
    return {};
}

inline double seconds(const QJsonObject& probed)
{
    return probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

/// One frame of a video at a time, as an image.
inline QImage frameAt(const QString& video, double time, const QString& scratch)
{
    const QString png = QDir(scratch).filePath(QStringLiteral("frame.png"));
    QFile::remove(png);
    ffmpeg({"-ss", QString::number(time), "-i", video, "-frames:v", "1", png});
    return QImage(png);
}

/// exiv2's print of all tags.
inline QString tags(const QString& path) { return run(QStringLiteral("exiv2"), {"-pa", path}).out; }

/// Any image file as pixels (HEIC through vips).
inline QImage pixels(const QString& path, const QString& scratch)
{
    QImage direct(path);
    if (!direct.isNull())
        return direct;
    const QString png = QDir(scratch).filePath(QStringLiteral("decoded.png"));
    QFile::remove(png);
    run(QStringLiteral("vips"), {"copy", path, png});
    return QImage(png);
}

/// The entries of a folder other than "." and "..", hidden ones included.
inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace ZeruMediaTools
