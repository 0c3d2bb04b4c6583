#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// One playback stream of an application (a sink input).
struct AudioStream {
    quint32 index = 0;   ///< the server's stream index
    qint32 pid = 0;      ///< "application.process.id", 0 when not given
    QString appName;     ///< "application.name"
    QString binary;      ///< "application.process.binary"
    QString appId;       ///< the Flatpak or desktop id where the client names one
    QString iconName;    ///< "application.icon_name"
    quint32 sink = 0;    ///< index of the device it plays to
    QVector<quint32> volume; ///< per channel, in volume steps (AudioServer::norm = 100 %)
    bool corked = false; ///< paused: plays nothing now
    bool ours = false;   ///< opened by this process
};

/// One device: a sink (output) or a source (input). Monitors of sinks are
/// sources too; the stores drop them, recorders want them.
struct AudioDevice {
    quint32 index = 0;
    QString name;        ///< the server's device name, stable across restarts
    QString description; ///< what the user sees
    bool output = false; ///< a sink
    bool monitor = false; ///< a sink's monitor source
    QVector<quint32> volume; ///< per channel, volume steps
    bool muted = false;
};

/// The desktop's sound server: its streams and devices as last reported, and
/// asynchronous changes to them. Lists follow the server's change events, so
/// reading them never waits. Every change reports once, on the main thread,
/// whether the server took it; a call the server does not answer within one
/// second reports false. Main thread only.
class AudioServer : public QObject {
    Q_OBJECT
public:
    /// 100 %: the volume at which a stream or device plays unchanged.
    static constexpr quint32 norm = 0x10000U;
    using Done = std::function<void(bool ok)>;

    /// The program's one connection to the sound server (PulseAudio, also
    /// served by PipeWire). It connects on first use and reconnects after the
    /// server restarts. Lives for the whole run.
    static AudioServer& shared();

    /// The server answers and the lists are read.
    virtual bool connected() const = 0;
    virtual QList<AudioStream> streams() const = 0;
    /// Sinks first, then sources (monitors included), each in server order.
    virtual QList<AudioDevice> devices() const = 0;
    virtual QString defaultSink() const = 0;
    virtual QString defaultSource() const = 0;

    /// Sets every channel of the stream to the amplitude factor `gain` (1 =
    /// unchanged), on the server's own scale.
    virtual void setStreamGain(quint32 stream, float gain, Done done) = 0;
    /// Sets the stream's channels to exactly these volume steps.
    virtual void setStreamVolume(quint32 stream, const QVector<quint32>& volume, Done done) = 0;
    /// Moves the stream to the sink of that name.
    virtual void moveStream(quint32 stream, const QString& sinkName, Done done) = 0;
    /// Sets a device's channels (sink when `output`, else source).
    virtual void setDeviceVolume(bool output, const QString& name, const QVector<quint32>& volume, Done done) = 0;
    virtual void setDeviceMute(bool output, const QString& name, bool muted, Done done) = 0;
    /// Makes the device the default sink or source.
    virtual void setDefault(bool output, const QString& name, Done done) = 0;
    /// Reads every list again; `done` runs once they are fresh (false when
    /// the server did not answer).
    virtual void refresh(Done done) = 0;

    /// Average of the channels in volume steps (0 for no channels).
    static quint32 average(const QVector<quint32>& volume);
    /// The largest channel (0 for no channels).
    static quint32 peak(const QVector<quint32>& volume);
    /// The channels scaled so that the largest becomes `target`, keeping the
    /// balance; all channels `target` when every channel was 0.
    static QVector<quint32> scaled(const QVector<quint32>& volume, quint32 target);

Q_SIGNALS:
    /// Any list, default device or the connection changed.
    void changed();
    void connectedChanged();
};

QUELLIX_EXPORT_END
