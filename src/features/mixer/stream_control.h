#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class AudioServer;
class StreamOriginals;

/// The gain and output of one playing application, applied to its streams on
/// the sound server: each stream's volume becomes the gain (on the server's
/// scale) and, when an output is chosen and present, the stream moves there.
/// The volume and device each stream had are kept (also on disk) and put back
/// by stop(). Making one starts the changes; the server answers later, and a
/// refused change (the stream is gone, the server went away) is reported once
/// through `failed`. Main thread only.
class StreamControl final : public QObject {
    Q_OBJECT
public:
    StreamControl(AudioServer& server, StreamOriginals& originals, const QList<quint32>& streams, float gain,
                  const std::optional<QString>& outputUID, std::function<void()> failed);
    ~StreamControl() override;

    /// The output asked for (trimmed); the streams stay on their device when
    /// no device of that name is present.
    std::optional<QString> routedUID() const { return m_routed; }
    float gain() const { return m_gain; }
    QList<quint32> streams() const { return m_streams; }
    /// Applies a new gain to every stream.
    void setGain(float gain);
    /// Puts back every stream's volume and device; a second call does nothing.
    void stop();

private:
    void answer(bool ok);
    AudioServer& m_server;
    StreamOriginals& m_originals;
    QList<quint32> m_streams;
    std::optional<QString> m_routed;
    float m_gain = 1;
    bool m_stopped = false;
    bool m_reported = false;
    std::function<void()> m_failed;
};

QUELLIX_EXPORT_END
