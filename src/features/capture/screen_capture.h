#pragma once

#include <QList>
#include <QObject>

/// Takes screenshots in the three capture modes.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class ScreenCapture final : public QObject {
    Q_OBJECT
public:
    static ScreenCapture& shared()
    {
        static auto* instance = new ScreenCapture;
        return *instance;
    }

    /// False until the work itself is built: the menu leaves out entries
    /// that would do nothing until then.
    static constexpr bool built = false;
    enum class Mode { screen, window, area };
    static QList<Mode> allModes() { return {Mode::screen, Mode::window, Mode::area}; }
    /// Takes a screenshot; reports its own failures to the user.
    void capture(Mode mode) { Q_UNUSED(mode) }

private:
    ScreenCapture() = default;
};
