#pragma once

#include "kit/export.h"

#include "platform/camera_source.h"

#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

class QSocketNotifier;

/// A Video4Linux camera. One that gives YUYV pictures (most do) is read here
/// straight from the driver's buffers; any other is read by the ffmpeg tool
/// as raw RGB pictures of frameWidth × frameHeight on its standard output.
/// Either way at most frameRate pictures a second reach frame().
class V4l2CameraSource final : public CameraSource {
    Q_OBJECT
public:
    static constexpr int frameWidth = 320;
    static constexpr int frameHeight = 240;
    static constexpr int frameRate = 15;

    /// `deviceFolder` holds the video devices; `ffmpeg` is the tool's path
    /// (empty: looked up on PATH at each start).
    explicit V4l2CameraSource(QString deviceFolder = QStringLiteral("/dev"), QString ffmpeg = {},
                              QObject* parent = nullptr);
    ~V4l2CameraSource() override;

    Opened start(const QString& device) override;
    void stop() override;
    bool running() const override { return m_process != nullptr || m_fd >= 0; }
    QString missingReason() const override { return m_missingReason; }
    QList<Device> devices() const override;

    /// The devices of the folder that capture video, in name order.
    static QStringList cameras(const QString& deviceFolder);
    /// The tool's arguments for a device.
    static QStringList arguments(const QString& device);
    /// A YUYV picture (BT.601, studio range) as RGB, reduced by the largest
    /// whole factor that keeps it at least frameWidth × frameHeight, each
    /// pixel the mean of the 2 × 2 it stands for. Null for a width that is
    /// not even or data shorter than `stride` × `height`.
    static QImage fromYuyv(const uchar* data, qsizetype bytes, int width, int height, int stride);

    /// Lets through one picture per frameRate period of a camera that gives
    /// more; `nowMs` is a steady clock.
    class RateGate {
    public:
        bool due(qint64 nowMs);

    private:
        qint64 m_next = -1;
    };

private:
    struct Buffer {
        void* data = nullptr;
        size_t length = 0;
    };

    bool openStream(const QString& path);
    void closeStream();
    void readStream();
    Opened startTool(const QString& path);
    void read();

    int m_fd = -1;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    QList<Buffer> m_buffers;
    QSocketNotifier* m_notifier = nullptr;
    RateGate m_gate;

    QString m_folder;
    QString m_ffmpeg;
    QPointer<QProcess> m_process;
    QByteArray m_pending;
    QString m_missingReason;
};

QUELLIX_EXPORT_END
