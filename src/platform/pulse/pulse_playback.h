#pragma once

#include "kit/export.h"

#include "platform/sound_player.h"

#include <QByteArray>
#include <QString>

#include <pulse/stream.h>

QUELLIX_EXPORT_BEGIN

class PulseConnection;

/// SoundPlayer over one playback stream of the shared connection. The
/// stream is opened corked, uncorked for a sound and corked again once the
/// server has played it out.
///
/// Threads: the stream and the bytes still to write are touched only with
/// the loop lock held (main thread inside withContext, or a stream callback
/// on the loop thread).
class PulsePlayback final : public SoundPlayer {
    Q_OBJECT
public:
    PulsePlayback(PulseConnection& connection, int sampleRate, QString name);
    ~PulsePlayback() override;

    void prepare() override;
    void play(const QList<float>& samples, float volume) override;
    void stop() override;

private:
    void open(pa_context* context);
    void close();
    void start();
    void writeWhatFits();
    static void stateCallback(pa_stream* stream, void* userdata);
    static void writeCallback(pa_stream* stream, size_t bytes, void* userdata);
    static void drainCallback(pa_stream* stream, int success, void* userdata);

    PulseConnection& m_c;
    int m_rate;
    QString m_name;
    quint64 m_generation = 0;
    // Guarded by the loop lock:
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    QByteArray m_pending;
    bool m_waiting = false; // a sound waits for the stream to be ready
};

QUELLIX_EXPORT_END
