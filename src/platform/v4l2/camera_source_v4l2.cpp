#include "platform/v4l2/camera_source_v4l2.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr qsizetype frameBytes = qsizetype(V4l2CameraSource::frameWidth) * V4l2CameraSource::frameHeight * 3;
constexpr int killAfterMs = 1000;
constexpr int streamBuffers = 4;

int xioctl(int fd, unsigned long request, void* arg)
{
    int r = 0;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline int channel(int v) { return std::clamp(v, 0, 255); }

/// BT.601 studio range to RGB, in fixed point.
inline QRgb rgb(int y, int u, int v)
{
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    return qRgb(channel((c + 409 * e) >> 8), channel((c - 100 * d - 208 * e) >> 8), channel((c + 516 * d) >> 8));
}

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
    closeStream();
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
    if (running())
        return Opened::running;
    m_missingReason.clear();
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
    if (openStream(path))
        return Opened::running;
    return startTool(path);
}

CameraSource::Opened V4l2CameraSource::startTool(const QString& path)
{
    const QString tool = m_ffmpeg.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ffmpeg")) : m_ffmpeg;
    if (tool.isEmpty()) {
        m_missingReason = QStringLiteral("Für das Kamerabild fehlt ffmpeg (Paket ffmpeg).");
        return Opened::missing;
    }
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

bool V4l2CameraSource::openStream(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    const auto fail = [this] {
        closeStream();
        return false;
    };
    v4l2_capability caps {};
    if (xioctl(m_fd, VIDIOC_QUERYCAP, &caps) != 0)
        return fail();
    const quint32 node = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(node & V4L2_CAP_VIDEO_CAPTURE) || !(node & V4L2_CAP_STREAMING))
        return fail();

    // Twice the shown size: halving it is cheap and sharp. The driver picks
    // its nearest size; any other picture format goes to the tool.
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = 2 * frameWidth;
    format.fmt.pix.height = 2 * frameHeight;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV)
        return fail();
    const v4l2_pix_format& pix = format.fmt.pix;
    if (pix.width < 2 || pix.width % 2 || pix.height < 1 || pix.width > 8192 || pix.height > 8192)
        return fail();
    m_width = int(pix.width);
    m_height = int(pix.height);
    m_stride = std::max(int(pix.bytesperline), m_width * 2);

    // Fewer pictures from the camera where it can; the gate drops the rest.
    v4l2_streamparm rate {};
    rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rate.parm.capture.timeperframe = {1, frameRate};
    xioctl(m_fd, VIDIOC_S_PARM, &rate);

    v4l2_requestbuffers request {};
    request.count = streamBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 2)
        return fail();
    for (quint32 i = 0; i < request.count; ++i) {
        v4l2_buffer b {};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (xioctl(m_fd, VIDIOC_QUERYBUF, &b) != 0)
            return fail();
        void* data = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
        if (data == MAP_FAILED)
            return fail();
        m_buffers.append({data, b.length});
        if (xioctl(m_fd, VIDIOC_QBUF, &b) != 0)
            return fail();
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_fd, VIDIOC_STREAMON, &type) != 0)
        return fail();
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &V4l2CameraSource::readStream);
    return true;
}

void V4l2CameraSource::closeStream()
{
    if (m_notifier) {
        // It may be the one calling.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd < 0)
        return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(m_fd, VIDIOC_STREAMOFF, &type);
    for (const Buffer& b : std::as_const(m_buffers))
        ::munmap(b.data, b.length);
    m_buffers.clear();
    ::close(m_fd);
    m_fd = -1;
    m_gate = {};
}

void V4l2CameraSource::readStream()
{
    if (m_fd < 0)
        return;
    // Take all that is ready, show the newest, give every buffer back.
    v4l2_buffer newest {};
    bool have = false;
    bool broken = false;
    for (;;) {
        v4l2_buffer b {};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_DQBUF, &b) != 0) {
            broken = errno != EAGAIN;
            break;
        }
        if (have && xioctl(m_fd, VIDIOC_QBUF, &newest) != 0)
            broken = true;
        newest = b;
        have = true;
    }
    QImage picture;
    if (have && !broken) {
        if (!(newest.flags & V4L2_BUF_FLAG_ERROR) && newest.index < quint32(m_buffers.size()) && m_gate.due(steadyMs())) {
            const Buffer& buffer = m_buffers.at(qsizetype(newest.index));
            const size_t used = newest.bytesused > 0 ? std::min<size_t>(newest.bytesused, buffer.length) : buffer.length;
            picture = fromYuyv(static_cast<const uchar*>(buffer.data), qsizetype(used), m_width, m_height, m_stride);
        }
        broken = xioctl(m_fd, VIDIOC_QBUF, &newest) != 0;
    }
    if (broken) {
        // Unplugged, or the driver gave up.
        closeStream();
        m_missingReason = QStringLiteral("Die Kamera liefert kein Bild.");
        Q_EMIT ended();
        return;
    }
    if (!picture.isNull())
        Q_EMIT frame(picture);
}

QImage V4l2CameraSource::fromYuyv(const uchar* data, qsizetype bytes, int width, int height, int stride)
{
    if (!data || width < 2 || width % 2 || height < 1 || stride < width * 2 || bytes < qsizetype(stride) * height)
        return {};
    const int factor = std::max(1, std::min(width / frameWidth, height / frameHeight));
    if (factor == 1) {
        QImage out(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const uchar* in = data + qsizetype(y) * stride;
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; x += 2, in += 4) {
                line[x] = rgb(in[0], in[1], in[3]);
                line[x + 1] = rgb(in[2], in[1], in[3]);
            }
        }
        return out;
    }
    // Each pixel is the mean of the two pixel pairs, one above the other,
    // where it starts: at a factor of two exactly the block it stands for.
    const int outWidth = width / factor;
    const int outHeight = height / factor;
    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    for (int y = 0; y < outHeight; ++y) {
        const int top = y * factor;
        const uchar* upper = data + qsizetype(top) * stride;
        const uchar* lower = top + 1 < height ? upper + stride : upper;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < outWidth; ++x) {
            const int at = (x * factor / 2) * 4;
            const uchar* a = upper + at;
            const uchar* b = lower + at;
            line[x] = rgb((a[0] + a[2] + b[0] + b[2] + 2) / 4, (a[1] + b[1] + 1) / 2, (a[3] + b[3] + 1) / 2);
        }
    }
    return out;
}

bool V4l2CameraSource::RateGate::due(qint64 nowMs)
{
    // Each picture let through books the next slot, so any faster camera
    // comes down to the rate; a little slack keeps jitter from dropping one
    // that is just early, and after a pause the slots start afresh.
    constexpr qint64 period = 1000 / frameRate;
    if (m_next >= 0 && nowMs + period / 8 < m_next)
        return false;
    m_next = std::max(m_next + period, nowMs + period / 2);
    return true;
}

void V4l2CameraSource::stop()
{
    closeStream();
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
