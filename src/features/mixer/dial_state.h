#pragma once

#include "kit/export.h"

#include <QObject>

QUELLIX_EXPORT_BEGIN

class AudioServer;
class QTimer;

/// What the dial's knobs show and change: the default output's volume and
/// mute, and the minutes the timer knob starts the quick timer with. Volume
/// writes go out at most once a frame. Main thread only.
class DialState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(double timerMinutes READ timerMinutes WRITE setTimerMinutes NOTIFY timerMinutesChanged)
public:
    static DialState& shared();
    explicit DialState(AudioServer& server, QObject* parent = nullptr);

    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    double timerMinutes() const { return m_timerMinutes; }
    void setTimerMinutes(double minutes);

    /// Re-reads volume and mute (the volume stays when none can be read).
    void refresh();
    /// Limits to 0…1, shows it at once, sends it and unmutes above 0. A value
    /// that is not a number changes nothing.
    void setVolume(double value);
    void toggleMute();

Q_SIGNALS:
    void volumeChanged();
    void mutedChanged();
    void timerMinutesChanged();

private:
    void setMutedValue(bool muted);
    void send();
    AudioServer& m_server;
    double m_volume = 0.5;
    bool m_muted = false;
    double m_timerMinutes = 10;
    QTimer* m_frame = nullptr;
};

QUELLIX_EXPORT_END
