#pragma once

#include <QObject>
#include <QString>
#include <functional>

/// The Today data: tasks, note and the focus countdown. The coordinator runs its 1 s tick while the today module is on.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class TodayStore final : public QObject {
    Q_OBJECT
public:
    static TodayStore& shared()
    {
        static auto* instance = new TodayStore;
        return *instance;
    }

    /// Starts the 1 s tick unless it runs.
    void start() { m_ticking = true; }
    /// Stops the tick.
    void stop() { m_ticking = false; }
    bool ticking() const { return m_ticking; }
    /// Writes the Today data at once.
    void saveNow() {}
    /// A focus countdown runs and is not paused.
    bool focusRunning() const { return m_focusRunning; }
    void startFocus()
    {
        m_focusRunning = true;
        if (onFocusStarted)
            onFocusStarted();
    }
    void pauseFocus() { m_focusRunning = false; }

    std::function<void()> onFocusStarted;
    std::function<void()> onFocusEnded;
    std::function<void()> onFocusDone;
    /// Called with the title of each newly due task.
    std::function<void(const QString&)> onReminder;

private:
    TodayStore() = default;
    bool m_ticking = false;
    bool m_focusRunning = false;
};
