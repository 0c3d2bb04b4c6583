#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

class AudioServer;
class QTimer;

/// The sound devices and the defaults: every output and input (monitors
/// left out), the default output and input, and the level and mute of the
/// default input. It changes only when refresh() runs; switching and writing
/// reach the server asynchronously and refresh once it has answered. Main
/// thread only.
class AudioDevices final : public QObject {
    Q_OBJECT
public:
    struct Device {
        quint32 id = 0;     ///< the server's index + 1, so that 0 is "no device" (outputs and inputs count apart)
        QString name;       ///< what the user sees
        std::optional<QString> uid; ///< the server's device name
        bool input = false;
        bool output = false;
    };
    enum class Selector { output, input };
    enum class InputProperty { volume, mute };

    static AudioDevices& shared();
    explicit AudioDevices(AudioServer& server, QObject* parent = nullptr);

    const QList<Device>& devices() const { return m_devices; }
    std::optional<QString> message() const { return m_message; }
    float inputLevel() const { return m_inputLevel; }
    bool inputMuted() const { return m_inputMuted; }
    quint32 selectedInput() const { return m_selectedInput; }
    quint32 selectedOutput() const { return m_selectedOutput; }
    /// A sound server answers.
    bool available() const;

    /// Reads everything again from the server's last report.
    void refresh();
    /// Makes the device the default output or input; 0 is "Kein Gerät".
    void select(quint32 id, Selector selector);
    bool canSetInput(InputProperty property) const;
    /// The default input's level (0…1) or mute (0 or 1); nothing without one.
    std::optional<float> readInput(InputProperty property) const;
    /// Sets it on the default input. Level writes go out at most once a frame.
    void writeInput(InputProperty property, float value);

    static QString noControlText();

Q_SIGNALS:
    void devicesChanged();
    void messageChanged();
    void inputLevelChanged();
    void inputMutedChanged();
    void selectedInputChanged();
    void selectedOutputChanged();

private:
    void setMessage(const std::optional<QString>& message);
    void sendLevel();
    void afterWrite(bool ok, const QString& failure);

    AudioServer& m_server;
    QList<Device> m_devices;
    std::optional<QString> m_message;
    float m_inputLevel = 0;
    bool m_inputMuted = false;
    quint32 m_selectedInput = 0;
    quint32 m_selectedOutput = 0;
    float m_pendingLevel = 0;
    int m_writes = 0; ///< answers still awaited
    QTimer* m_frame = nullptr;
};

QUELLIX_EXPORT_END
