#pragma once

#include <QObject>
#include <functional>

/// The quick countdown of the island and the dial.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class QuickTimer final : public QObject {
    Q_OBJECT
public:
    static QuickTimer& shared()
    {
        static auto* instance = new QuickTimer;
        return *instance;
    }

    /// Called when the countdown runs out.
    std::function<void()> onDone;

private:
    QuickTimer() = default;
};
