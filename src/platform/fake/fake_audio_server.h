#pragma once

#include "kit/export.h"

#include "platform/audio_server.h"

#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// An in-memory sound server for tests: lists a test sets, changes applied
/// to them at once, answers handed back on the next turn of the event loop
/// (as the real server's would be). `refuse` names calls that fail.
class FakeAudioServer final : public AudioServer {
    Q_OBJECT
public:
    bool connected() const override { return up; }
    QList<AudioStream> streams() const override { return m_lagging ? m_shown : streamList; }
    QList<AudioDevice> devices() const override { return deviceList; }
    QString defaultSink() const override { return sink; }
    QString defaultSource() const override { return source; }

    void setStreamGain(quint32 stream, float gain, Done done) override;
    void setStreamVolume(quint32 stream, const QVector<quint32>& volume, Done done) override;
    void moveStream(quint32 stream, const QString& sinkName, Done done) override;
    void setDeviceVolume(bool output, const QString& name, const QVector<quint32>& volume, Done done) override;
    void setDeviceMute(bool output, const QString& name, bool muted, Done done) override;
    void setDefault(bool output, const QString& name, Done done) override;
    void refresh(Done done) override;

    /// Replaces the lists and tells observers.
    void setStreams(const QList<AudioStream>& list);
    void setDevices(const QList<AudioDevice>& list);
    void setUp(bool on);
    /// As the real server's lists: from now on streams() shows the changes
    /// only once a refresh() has answered.
    void setLagging(bool on);

    AudioStream* stream(quint32 index);
    AudioDevice* device(bool output, const QString& name);

    bool up = true;
    QList<AudioStream> streamList;
    QList<AudioDevice> deviceList;
    QString sink;
    QString source;
    /// Names of calls to refuse: "gain", "volume", "move", "deviceVolume",
    /// "mute", "default".
    QStringList refuse;
    /// Every call, in order, as "name index-or-device value".
    QStringList calls;

private:
    void answer(const Done& done, bool ok);

    bool m_lagging = false;
    QList<AudioStream> m_shown;
};

/// A stream for tests: pid, name, binary, sink index, unity volume.
AudioStream fakeStream(quint32 index, qint32 pid, const QString& name, const QString& binary, quint32 sink);
/// A sink or source for tests, at 50 %.
AudioDevice fakeDevice(quint32 index, const QString& name, const QString& description, bool output);

QUELLIX_EXPORT_END
