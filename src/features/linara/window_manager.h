#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/// The window-row manager with its saved layouts.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class WindowManager final : public QObject {
    Q_OBJECT
public:
    static WindowManager& shared()
    {
        static auto* instance = new WindowManager;
        return *instance;
    }

    enum class Snap { left, right, leftTwoThirds, rightTwoThirds, leftThird, rightThird, full, center };
    void arrangeRow() {}
    void arrangeGrid() {}
    void arrangeStack() {}
    void cycleWidth() {}
    /// +1 or -1.
    void focusNeighbour(int step) { Q_UNUSED(step) }
    void snapFocused(Snap snap) { Q_UNUSED(snap) }
    void moveFocusedToOtherDisplay() {}
    /// The names of the saved layouts, in stored order.
    QStringList layouts() const { return {}; }
    void restore(const QString& layout) { Q_UNUSED(layout) }

private:
    WindowManager() = default;
};
