#pragma once

#include "kit/export.h"

#include "platform/camera_source.h"

QUELLIX_EXPORT_BEGIN

/// A camera for tests: answers start() with `answer` and sends the frames
/// the test hands it.
class FakeCameraSource final : public CameraSource {
    Q_OBJECT
public:
    Opened answer = Opened::running;
    QString reason = QStringLiteral("Keine Kamera gefunden.");
    int starts = 0;
    QString lastDevice;

    Opened start(const QString& device) override
    {
        ++starts;
        lastDevice = device;
        m_running = answer == Opened::running;
        return answer;
    }
    void stop() override { m_running = false; }
    bool running() const override { return m_running; }
    QString missingReason() const override { return reason; }
    QList<Device> devices() const override { return attached; }
    QList<Device> attached;

    void send(const QImage& picture)
    {
        if (m_running)
            Q_EMIT frame(picture);
    }
    void end()
    {
        m_running = false;
        Q_EMIT ended();
    }

private:
    bool m_running = false;
};

QUELLIX_EXPORT_END
