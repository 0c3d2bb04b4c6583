#pragma once

#include "kit/export.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The desktop's camera as a stream of pictures for the screen only: nothing
/// is ever written anywhere. Main thread only.
class CameraSource : public QObject {
    Q_OBJECT
public:
    enum class Opened { running, denied, missing };
    /// A camera that start() can be given.
    struct Device {
        QString path;
        QString name;
    };

    /// Video4Linux devices, read from the driver or through the ffmpeg tool.
    static std::unique_ptr<CameraSource> create();

    explicit CameraSource(QObject* parent = nullptr) : QObject(parent) {}

    /// Starts the camera at `device` (empty: the first camera found). A
    /// camera running already keeps running. `denied` when the device may not
    /// be opened, `missing` without a camera or the tool to read it;
    /// missingReason() then says which.
    virtual Opened start(const QString& device) = 0;
    /// Stops the camera; no frame follows. Idempotent.
    virtual void stop() = 0;
    virtual bool running() const = 0;
    /// Why the last start found nothing to run (German).
    virtual QString missingReason() const = 0;
    /// The cameras attached now.
    virtual QList<Device> devices() const = 0;

Q_SIGNALS:
    /// A new picture, as the camera sees it (not mirrored).
    void frame(const QImage& picture);
    /// The camera stopped by itself (unplugged, the tool failed).
    void ended();
};

QUELLIX_EXPORT_END
