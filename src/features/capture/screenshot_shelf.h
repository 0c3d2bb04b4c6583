#pragma once

#include <QObject>

/// Watches for new screenshots and offers them on the island.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class ScreenshotShelf final : public QObject {
    Q_OBJECT
public:
    static ScreenshotShelf& shared()
    {
        static auto* instance = new ScreenshotShelf;
        return *instance;
    }

    void start() {}
    void stop() {}

private:
    ScreenshotShelf() = default;
};
