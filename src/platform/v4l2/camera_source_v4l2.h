#pragma once

#include "platform/camera_source.h"

#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QStringList>

/// A Video4Linux camera read by the ffmpeg tool as raw RGB pictures of
/// frameSize at frameRate on its standard output.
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
    bool running() const override { return m_process != nullptr; }
    QString missingReason() const override { return m_missingReason; }
    QList<Device> devices() const override;

    /// The devices of the folder that capture video, in name order.
    static QStringList cameras(const QString& deviceFolder);
    /// The tool's arguments for a device.
    static QStringList arguments(const QString& device);

private:
    void read();

    QString m_folder;
    QString m_ffmpeg;
    QPointer<QProcess> m_process;
    QByteArray m_pending;
    QString m_missingReason;
};
