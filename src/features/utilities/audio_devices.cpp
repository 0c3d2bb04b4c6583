#include "features/utilities/audio_devices.h"

#include "platform/audio_server.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

std::optional<AudioDevice> named(const AudioServer& server, bool output, const QString& name)
{
    const QList<AudioDevice> devices = server.devices();
    for (const AudioDevice& d : devices)
        if (d.output == output && !d.monitor && d.name == name && !name.isEmpty())
            return d;
    return std::nullopt;
}

} // namespace

AudioDevices& AudioDevices::shared()
{
    static auto* instance = new AudioDevices(AudioServer::shared());
    return *instance;
}

AudioDevices::AudioDevices(AudioServer& server, QObject* parent) : QObject(parent), m_server(server)
{
    m_frame = new QTimer(this);
    m_frame->setSingleShot(true);
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, &AudioDevices::sendLevel);
}

bool AudioDevices::available() const
{
    return m_server.connected();
}

QString AudioDevices::noControlText()
{
    return QStringLiteral("Dieses Mikrofon bietet keinen Hardware-Regler dafür.");
}

void AudioDevices::refresh()
{
    QList<Device> list;
    const QList<AudioDevice> all = m_server.devices();
    for (const AudioDevice& d : all) {
        if (d.monitor)
            continue;
        Device device;
        device.id = d.index + 1;
        device.name = d.description.isEmpty() ? d.name : d.description;
        if (!d.name.isEmpty())
            device.uid = d.name;
        device.output = d.output;
        device.input = !d.output;
        list << device;
    }
    m_devices = list;
    Q_EMIT devicesChanged();

    const auto out = named(m_server, true, m_server.defaultSink());
    const auto in = named(m_server, false, m_server.defaultSource());
    if (const quint32 id = out ? out->index + 1 : 0; id != m_selectedOutput) {
        m_selectedOutput = id;
        Q_EMIT selectedOutputChanged();
    }
    if (const quint32 id = in ? in->index + 1 : 0; id != m_selectedInput) {
        m_selectedInput = id;
        Q_EMIT selectedInputChanged();
    }
    if (const float level = readInput(InputProperty::volume).value_or(0); level != m_inputLevel) {
        m_inputLevel = level;
        Q_EMIT inputLevelChanged();
    }
    if (const bool muted = readInput(InputProperty::mute).value_or(0) != 0; muted != m_inputMuted) {
        m_inputMuted = muted;
        Q_EMIT inputMutedChanged();
    }
}

void AudioDevices::select(quint32 id, Selector selector)
{
    const bool output = selector == Selector::output;
    QString name;
    const QList<AudioDevice> all = m_server.devices();
    for (const AudioDevice& d : all)
        if (d.output == output && !d.monitor && d.index + 1 == id)
            name = d.name;
    const QString failure = QStringLiteral("Das Audiogerät konnte nicht umgeschaltet werden (%1).");
    if (name.isEmpty()) {
        // The sound server always has a default while it has a device; "no
        // device" is nothing it can be told.
        afterWrite(false, failure);
        return;
    }
    ++m_writes;
    m_server.setDefault(output, name, [self = QPointer(this), failure](bool ok) {
        if (self)
            self->afterWrite(ok, failure);
    });
}

bool AudioDevices::canSetInput(InputProperty) const
{
    const auto in = named(m_server, false, m_server.defaultSource());
    return m_selectedInput != 0 && in && !in->volume.isEmpty();
}

std::optional<float> AudioDevices::readInput(InputProperty property) const
{
    const auto in = named(m_server, false, m_server.defaultSource());
    if (!in)
        return std::nullopt;
    if (property == InputProperty::mute)
        return in->muted ? 1.0f : 0.0f;
    if (in->volume.isEmpty())
        return std::nullopt;
    return std::min(1.0f, static_cast<float>(static_cast<double>(AudioServer::peak(in->volume)) / AudioServer::norm));
}

void AudioDevices::writeInput(InputProperty property, float value)
{
    if (!canSetInput(property)) {
        setMessage(noControlText());
        return;
    }
    if (property == InputProperty::volume) {
        if (std::isnan(value))
            return;
        m_pendingLevel = std::max(std::min(value, 1.0f), 0.0f);
        if (!m_frame->isActive())
            m_frame->start();
        return;
    }
    const auto in = named(m_server, false, m_server.defaultSource());
    ++m_writes;
    m_server.setDeviceMute(false, in->name, value != 0, [self = QPointer(this)](bool ok) {
        if (self)
            self->afterWrite(ok, QStringLiteral("Der Mikrofonregler konnte nicht gesetzt werden (%1)."));
    });
}

void AudioDevices::sendLevel()
{
    const auto in = named(m_server, false, m_server.defaultSource());
    if (!in || in->volume.isEmpty())
        return;
    const auto target = static_cast<quint32>(std::lround(static_cast<double>(m_pendingLevel) * AudioServer::norm));
    ++m_writes;
    m_server.setDeviceVolume(false, in->name, AudioServer::scaled(in->volume, target), [self = QPointer(this)](bool ok) {
        if (self)
            self->afterWrite(ok, QStringLiteral("Der Mikrofonregler konnte nicht gesetzt werden (%1)."));
    });
}

void AudioDevices::afterWrite(bool ok, const QString& failure)
{
    if (m_writes > 0)
        --m_writes;
    // The server names no status number; -1 stands for "refused".
    setMessage(ok ? std::nullopt : std::optional<QString>(failure.arg(-1)));
    // One refresh once the last answer is in, with the lists read afresh.
    if (m_writes == 0 && !m_frame->isActive())
        m_server.refresh([self = QPointer(this)](bool) {
            if (self)
                self->refresh();
        });
}

void AudioDevices::setMessage(const std::optional<QString>& message)
{
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
