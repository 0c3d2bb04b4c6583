#pragma once

#include <QObject>

/// The clipboard history with its pinned texts.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class ClipboardHistory final : public QObject {
    Q_OBJECT
public:
    static ClipboardHistory& shared()
    {
        static auto* instance = new ClipboardHistory;
        return *instance;
    }

    /// Safe to call again: the poll starts once.
    void start() { m_running = true; }
    void stop() { m_running = false; }
    bool running() const { return m_running; }

private:
    ClipboardHistory() = default;
    bool m_running = false;
};
