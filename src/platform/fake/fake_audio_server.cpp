#include "platform/fake/fake_audio_server.h"

#include <QTimer>

#include <cmath>

void FakeAudioServer::answer(const Done& done, bool ok)
{
    QTimer::singleShot(0, this, [this, done, ok] {
        Q_EMIT changed();
        if (done)
            done(ok);
    });
}

AudioStream* FakeAudioServer::stream(quint32 index)
{
    for (AudioStream& s : streamList)
        if (s.index == index)
            return &s;
    return nullptr;
}

AudioDevice* FakeAudioServer::device(bool output, const QString& name)
{
    for (AudioDevice& d : deviceList)
        if (d.output == output && d.name == name)
            return &d;
    return nullptr;
}

void FakeAudioServer::setStreamGain(quint32 index, float gain, Done done)
{
    calls << QStringLiteral("gain %1 %2").arg(index).arg(gain);
    AudioStream* s = up && !refuse.contains(QStringLiteral("gain")) ? stream(index) : nullptr;
    if (s) {
        const auto step = static_cast<quint32>(std::lround(std::cbrt(std::max(0.0f, gain)) * norm));
        s->volume = QVector<quint32>(s->volume.isEmpty() ? 2 : s->volume.size(), step);
    }
    answer(done, s != nullptr);
}

void FakeAudioServer::setStreamVolume(quint32 index, const QVector<quint32>& volume, Done done)
{
    calls << QStringLiteral("volume %1 %2").arg(index).arg(average(volume));
    AudioStream* s = up && !refuse.contains(QStringLiteral("volume")) ? stream(index) : nullptr;
    if (s)
        s->volume = volume;
    answer(done, s != nullptr);
}

void FakeAudioServer::moveStream(quint32 index, const QString& sinkName, Done done)
{
    calls << QStringLiteral("move %1 %2").arg(index).arg(sinkName);
    AudioStream* s = up && !refuse.contains(QStringLiteral("move")) ? stream(index) : nullptr;
    const AudioDevice* d = device(true, sinkName);
    if (s && d)
        s->sink = d->index;
    answer(done, s && d);
}

void FakeAudioServer::setDeviceVolume(bool output, const QString& name, const QVector<quint32>& volume, Done done)
{
    calls << QStringLiteral("deviceVolume %1 %2").arg(name).arg(peak(volume));
    AudioDevice* d = up && !refuse.contains(QStringLiteral("deviceVolume")) ? device(output, name) : nullptr;
    if (d)
        d->volume = volume;
    answer(done, d != nullptr);
}

void FakeAudioServer::setDeviceMute(bool output, const QString& name, bool muted, Done done)
{
    calls << QStringLiteral("mute %1 %2").arg(name).arg(muted);
    AudioDevice* d = up && !refuse.contains(QStringLiteral("mute")) ? device(output, name) : nullptr;
    if (d)
        d->muted = muted;
    answer(done, d != nullptr);
}

void FakeAudioServer::setDefault(bool output, const QString& name, Done done)
{
    calls << QStringLiteral("default %1").arg(name);
    const bool ok = up && !refuse.contains(QStringLiteral("default")) && device(output, name);
    if (ok)
        (output ? sink : source) = name;
    answer(done, ok);
}

void FakeAudioServer::refresh(Done done)
{
    QTimer::singleShot(0, this, [this] { m_shown = streamList; });
    answer(done, up);
}

void FakeAudioServer::setLagging(bool on)
{
    m_lagging = on;
    m_shown = streamList;
}

void FakeAudioServer::setStreams(const QList<AudioStream>& list)
{
    streamList = m_shown = list;
    Q_EMIT changed();
}

void FakeAudioServer::setDevices(const QList<AudioDevice>& list)
{
    deviceList = list;
    Q_EMIT changed();
}

void FakeAudioServer::setUp(bool on)
{
    up = on;
    Q_EMIT connectedChanged();
    Q_EMIT changed();
}

AudioStream fakeStream(quint32 index, qint32 pid, const QString& name, const QString& binary, quint32 sink)
{
    AudioStream s;
    s.index = index;
    s.pid = pid;
    s.appName = name;
    s.binary = binary;
    s.sink = sink;
    s.volume = {AudioServer::norm, AudioServer::norm};
    return s;
}

AudioDevice fakeDevice(quint32 index, const QString& name, const QString& description, bool output)
{
    AudioDevice d;
    d.index = index;
    d.name = name;
    d.description = description;
    d.output = output;
    d.volume = {AudioServer::norm / 2, AudioServer::norm / 2};
    return d;
}
