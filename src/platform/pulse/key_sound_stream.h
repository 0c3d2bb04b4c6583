#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QVector>

#include <memory>
#include <mutex>

QUELLIX_EXPORT_BEGIN

class PulseConnection;
struct pa_stream;

/// The typing sounds' one playback stream on the shared libpulse
/// connection: up to six voices mixed on the loop thread, with about 10 ms
/// of buffer so a key sounds at once. Sounds are mono 32-bit float at
/// `sampleRate`. A seventh sound in quick succession replaces the oldest.
/// Control from the main thread.
class KeySoundStream final : public QObject {
    Q_OBJECT
public:
    static constexpr int sampleRate = 48000;
    static constexpr int voices = 6;

    explicit KeySoundStream(PulseConnection& connection, QObject* parent = nullptr);
    ~KeySoundStream() override;

    /// The sounds play() chooses from (replaces the former ones).
    void setSounds(QList<QVector<float>> sounds);
    /// Opens the stream (again after the server came back); stop() closes it.
    void start();
    void stop();
    /// The stream is open and playing.
    bool isPlaying() const { return m_stream != nullptr && m_ready; }
    /// Plays sound `index` at `volume` (0 to 1); nothing while closed.
    void play(int index, float volume);

private:
    struct Voice {
        int sound = -1;
        qsizetype position = 0;
        float volume = 0;
    };
    void open();
    void close();
    static void writeCallback(pa_stream* stream, size_t bytes, void* userdata);
    static void stateCallback(pa_stream* stream, void* userdata);

    PulseConnection& m_c;
    pa_stream* m_stream = nullptr; // guarded by the loop lock
    bool m_wanted = false;
    bool m_ready = false;
    std::mutex m_lock; // guards the sounds and voices below
    QList<QVector<float>> m_sounds;
    Voice m_voices[voices];
    int m_next = 0;
};

QUELLIX_EXPORT_END
