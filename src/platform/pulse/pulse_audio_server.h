#pragma once

#include "kit/export.h"

#include "platform/audio_server.h"

QUELLIX_EXPORT_BEGIN

class PulseConnection;

/// AudioServer over the shared libpulse connection. Keeps the lists the
/// server last reported and reads a list again after each change event of
/// its kind (a burst of events leads to one read). Main thread only.
class PulseAudioServer final : public AudioServer {
    Q_OBJECT
public:
    explicit PulseAudioServer(PulseConnection& connection);

    bool connected() const override { return m_connected; }
    QList<AudioStream> streams() const override { return m_streams; }
    QList<AudioDevice> devices() const override;
    QString defaultSink() const override { return m_defaultSink; }
    QString defaultSource() const override { return m_defaultSource; }

    void setStreamGain(quint32 stream, float gain, Done done) override;
    void setStreamVolume(quint32 stream, const QVector<quint32>& volume, Done done) override;
    void moveStream(quint32 stream, const QString& sinkName, Done done) override;
    void setDeviceVolume(bool output, const QString& name, const QVector<quint32>& volume, Done done) override;
    void setDeviceMute(bool output, const QString& name, bool muted, Done done) override;
    void setDefault(bool output, const QString& name, Done done) override;
    void refresh(Done done) override;

private:
    enum List { serverInfo = 1, sinks = 2, sources = 4, sinkInputs = 8, all = 15 };
    void read(int lists, Done done);
    /// The answer each list read of one round gives; after the last of
    /// `reads` it reports the round, to `done` too.
    Done roundAnswer(int reads, Done done);
    void readServerInfo(quint64 generation, const Done& answer);
    void readLater(int lists);
    void connectionChanged();
    void setConnected(bool connected);

    PulseConnection& m_c;
    bool m_connected = false;
    int m_dirty = 0;
    bool m_readScheduled = false;
    QList<AudioStream> m_streams;
    QList<AudioDevice> m_sinks;
    QList<AudioDevice> m_sources;
    QString m_defaultSink;
    QString m_defaultSource;
};

QUELLIX_EXPORT_END
