#pragma once

#include <QObject>

/// Window switcher, Dock previews, snapping and focus following.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class WindowTools final : public QObject {
    Q_OBJECT
public:
    static WindowTools& shared()
    {
        static auto* instance = new WindowTools;
        return *instance;
    }

    bool active() const { return m_active; }
    void start() { m_active = true; }
    void stop() { m_active = false; }
    /// Re-applies the window-tool settings while active.
    void configure() {}
    /// Opens the window switcher.
    void openSwitcher() {}

private:
    WindowTools() = default;
    bool m_active = false;
};
