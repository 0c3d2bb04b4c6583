#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Plays short sounds of one channel of 32-bit float samples at a fixed
/// rate on the default output. A new sound cuts off the one still playing.
/// Idle, the stream stays open but corked, so it costs the server nothing.
/// Main thread only.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    /// The sound server's playback stream (libpulse, also on
    /// pipewire-pulse). Without a server every call does nothing.
    static std::unique_ptr<SoundPlayer> create(int sampleRate, const QString& name);

    /// Opens the stream ahead of the first sound; cheap once it is open.
    virtual void prepare() = 0;
    /// Plays the samples at once at `volume` 0…1.
    virtual void play(const QList<float>& samples, float volume) = 0;
    /// Closes the stream; the next prepare() or play() opens it again.
    virtual void stop() = 0;
};

QUELLIX_EXPORT_END
