#pragma once

#include <QObject>

/// The full-screen app launcher.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class AppGridController final : public QObject {
    Q_OBJECT
public:
    static AppGridController& shared()
    {
        static auto* instance = new AppGridController;
        return *instance;
    }

    bool isOpen() const { return m_open; }
    void open() { m_open = true; }
    void close() { m_open = false; }

private:
    AppGridController() = default;
    bool m_open = false;
};
