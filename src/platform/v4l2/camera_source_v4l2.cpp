#include "platform/v4l2/camera_source_v4l2.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr qsizetype frameBytes = qsizetype(V4l2CameraSource::frameWidth) * V4l2CameraSource::frameHeight * 3;
constexpr int killAfterMs = 1000;

enum class Access { camera, notCamera, denied, gone };

/// What the device is and, when it is a camera, the name its driver gives.
Access probe(const QString& path, QString* name = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? Access::denied : Access::gone;
    v4l2_capability caps {};
    Access out = Access::notCamera;
    if (::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
        // Newer drivers describe each node apart (a camera often has a
        // metadata node next to its picture node).
        const quint32 node = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (node & V4L2_CAP_VIDEO_CAPTURE)
            out = Access::camera;
        if (name)
            *name = QString::fromUtf8(reinterpret_cast<const char*>(caps.card),
                                      int(qstrnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card)));
    }
    ::close(fd);
    return out;
}

} // namespace

std::unique_ptr<CameraSource> CameraSource::create()
{
    return std::make_unique<V4l2CameraSource>();
}

V4l2CameraSource::V4l2CameraSource(QString deviceFolder, QString ffmpeg, QObject* parent)
    : CameraSource(parent), m_folder(std::move(deviceFolder)), m_ffmpeg(std::move(ffmpeg))
{
}

V4l2CameraSource::~V4l2CameraSource()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(killAfterMs);
    }
}

QStringList V4l2CameraSource::cameras(const QString& deviceFolder)
{
    QStringList names = QDir(deviceFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    QCollator order;
    order.setNumericMode(true);
    std::sort(names.begin(), names.end(), order);
    QStringList out;
    for (const QString& name : std::as_const(names)) {
        const QString path = QDir(deviceFolder).filePath(name);
        // One we may not open is listed, so a start can say why it fails.
        if (const Access a = probe(path); a == Access::camera || a == Access::denied)
            out << path;
    }
    return out;
}

QList<CameraSource::Device> V4l2CameraSource::devices() const
{
    QList<Device> out;
    for (const QString& path : cameras(m_folder)) {
        QString name;
        probe(path, &name);
        out.append({path, name.isEmpty() ? QFileInfo(path).fileName() : name});
    }
    return out;
}

QStringList V4l2CameraSource::arguments(const QString& device)
{
    // Pictures are dropped to the rate first, so only those shown are scaled.
    const QString fill = QStringLiteral("fps=%3,scale=%1:%2:force_original_aspect_ratio=increase,crop=%1:%2")
                             .arg(frameWidth)
                             .arg(frameHeight)
                             .arg(frameRate);
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-nostdin"),     QStringLiteral("-f"),        QStringLiteral("v4l2"),
            QStringLiteral("-i"),           device,                      QStringLiteral("-an"),
            QStringLiteral("-vf"),          fill,                        QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"),        QStringLiteral("-f"),        QStringLiteral("rawvideo"),
            QStringLiteral("pipe:1")};
}

CameraSource::Opened V4l2CameraSource::start(const QString& device)
{
    if (m_process)
        return Opened::running;
    m_missingReason.clear();
    const QString tool = m_ffmpeg.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ffmpeg")) : m_ffmpeg;
    if (tool.isEmpty()) {
        m_missingReason = QStringLiteral("Für das Kamerabild fehlt ffmpeg (Paket ffmpeg).");
        return Opened::missing;
    }
    QString path = device;
    if (path.isEmpty()) {
        const QStringList found = cameras(m_folder);
        path = found.isEmpty() ? QString() : found.first();
    }
    // Only a device on this computer: the tool would read other names as
    // addresses.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        m_missingReason = QStringLiteral("Keine Kamera gefunden.");
        return Opened::missing;
    }
    if (probe(path) == Access::denied)
        return Opened::denied;

    auto* process = new QProcess(this);
    process->setProgram(tool);
    process->setArguments(arguments(path));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, &V4l2CameraSource::read);
    connect(process, &QProcess::finished, this, [this, process] {
        process->deleteLater();
        if (m_process != process)
            return;
        m_process = nullptr;
        m_pending.clear();
        m_missingReason = QStringLiteral("Die Kamera liefert kein Bild.");
        Q_EMIT ended();
    });
    process->start();
    if (!process->waitForStarted(2000)) {
        process->deleteLater();
        m_missingReason = QStringLiteral("ffmpeg startet nicht.");
        return Opened::missing;
    }
    m_process = process;
    return Opened::running;
}

void V4l2CameraSource::stop()
{
    QProcess* process = m_process;
    if (!process)
        return;
    m_process = nullptr;
    m_pending.clear();
    process->disconnect(this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
    QTimer::singleShot(killAfterMs, process, [process] { process->kill(); });
}

void V4l2CameraSource::read()
{
    if (!m_process)
        return;
    m_pending.append(m_process->readAllStandardOutput());
    const qsizetype whole = m_pending.size() / frameBytes;
    if (whole == 0)
        return;
    // Only the newest picture is worth drawing.
    const qsizetype at = (whole - 1) * frameBytes;
    QImage picture(reinterpret_cast<const uchar*>(m_pending.constData() + at), frameWidth, frameHeight,
                   frameWidth * 3, QImage::Format_RGB888);
    const QImage copy = picture.copy();
    m_pending.remove(0, whole * frameBytes);
    Q_EMIT frame(copy);
}
