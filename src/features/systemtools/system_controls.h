#pragma once

#include <QObject>

/// Switches of the system: keep awake, dark mode.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class SystemControls final : public QObject {
    Q_OBJECT
public:
    static SystemControls& shared()
    {
        static auto* instance = new SystemControls;
        return *instance;
    }

    bool keepAwake() const { return m_keepAwake; }
    void setKeepAwake(bool on) { m_keepAwake = on; }

private:
    SystemControls() = default;
    bool m_keepAwake = false;
};
