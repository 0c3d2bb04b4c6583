#include "features/mixer/dial_state.h"

#include "features/mixer/system_volume.h"

#include <QTimer>

#include <cmath>

DialState& DialState::shared()
{
    static auto* instance = new DialState(AudioServer::shared());
    return *instance;
}

DialState::DialState(AudioServer& server, QObject* parent) : QObject(parent), m_server(server)
{
    m_frame = new QTimer(this);
    m_frame->setSingleShot(true);
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, &DialState::send);
    if (const auto v = SystemVolume::volume(m_server))
        m_volume = *v;
    m_muted = SystemVolume::isMuted(m_server);
}

void DialState::setTimerMinutes(double minutes)
{
    if (minutes == m_timerMinutes)
        return;
    m_timerMinutes = minutes;
    Q_EMIT timerMinutesChanged();
}

void DialState::refresh()
{
    if (const auto v = SystemVolume::volume(m_server); v && static_cast<double>(*v) != m_volume) {
        m_volume = *v;
        Q_EMIT volumeChanged();
    }
    setMutedValue(SystemVolume::isMuted(m_server));
}

void DialState::setVolume(double value)
{
    if (std::isnan(value))
        return;
    const double v = std::max(std::min(value, 1.0), 0.0);
    if (v != m_volume) {
        m_volume = v;
        Q_EMIT volumeChanged();
    }
    if (!m_frame->isActive())
        m_frame->start();
    if (m_muted && m_volume > 0) {
        setMutedValue(false);
        SystemVolume::setMuted(false, m_server);
    }
}

void DialState::send()
{
    SystemVolume::setVolume(static_cast<float>(m_volume), m_server);
}

void DialState::toggleMute()
{
    setMutedValue(!m_muted);
    SystemVolume::setMuted(m_muted, m_server);
}

void DialState::setMutedValue(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    Q_EMIT mutedChanged();
}
