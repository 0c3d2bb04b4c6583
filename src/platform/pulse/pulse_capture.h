#pragma once

#include "kit/export.h"

#include "platform/audio_capture.h"

#include <QMetaObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

struct pa_stream;

/// A record stream on the program's sound server connection: the default
/// source ("@DEFAULT_SOURCE@") for the microphone, the monitor of the sink
/// that is the default when the take starts for what the computer plays
/// (asked of the server first). The server
/// converts to the asked format. A lost server or a failing stream ends the
/// take with failed(). Main thread only; the sound is copied on the loop
/// thread and handed over in pieces of about 100 ms, or, for a recorder that
/// asked for stamped sound, handed to it on the loop thread in pieces of
/// about 20 ms.
class PulseCapture final : public AudioCapture {
    Q_OBJECT
public:
    /// How long start() waits for a sound server before it gives up.
    static constexpr int connectMs = 2000;

    explicit PulseCapture(Source source);
    ~PulseCapture() override;

    void start(const Format& format) override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    void setStamped(Stamped receiver) override { m_stamped = std::move(receiver); }

    /// The German sentence of a failing start for this source.
    static QString failureText(Source source);

private:
    struct Tap;
    void open();
    void record(const QByteArray& device);
    void failSoon();
    void lost();
    void release();

    Source m_source;
    Format m_format;
    Stamped m_stamped;
    bool m_running = false;
    pa_stream* m_stream = nullptr; // guarded by the loop lock
    Tap* m_tap = nullptr;
    quint64 m_take = 0;
    QMetaObject::Connection m_readyWatch;
    class QTimer* m_wait = nullptr;
};

QUELLIX_EXPORT_END
