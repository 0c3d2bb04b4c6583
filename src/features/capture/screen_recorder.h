#pragma once

#include <QObject>

/// Records the screen.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class ScreenRecorder final : public QObject {
    Q_OBJECT
public:
    static ScreenRecorder& shared()
    {
        static auto* instance = new ScreenRecorder;
        return *instance;
    }

    /// False until the work itself is built: the menu leaves out entries
    /// that would do nothing until then.
    static constexpr bool built = false;
    bool isRecording() const { return m_recording; }
    /// Stops a running recording, else starts one.
    void toggle() { m_recording = !m_recording; }

private:
    ScreenRecorder() = default;
    bool m_recording = false;
};
