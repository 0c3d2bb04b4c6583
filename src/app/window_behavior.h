#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QScreen;
class QWidget;

/// Keeps a window from opening with a focused control: when the window is
/// first shown, and again when it becomes active after it was closed, its
/// focus is cleared one event-loop turn later, so no field shows a caret
/// until the user chooses one. Switching to another program and back while
/// the window stays open keeps the focus. Main thread only; owned by the
/// window it watches.
class WindowHook final : public QObject {
    Q_OBJECT
public:
    /// Installs a hook on the window (a top-level widget).
    static WindowHook* install(QWidget* window);

    bool reopened() const { return m_reopened; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowHook(QWidget* window);
    void clear();
    QWidget* m_window;
    bool m_reopened = false;
    bool m_shownOnce = false;
    bool m_activatedOnce = false;
};

namespace WindowBehavior {
/// The index of the first frame containing the point, all four edges
/// included (a point on the edge between two screens belongs to the first).
std::optional<int> screenContaining(QPoint point, const QList<QRect>& frames);
/// The screen under the mouse pointer, else the primary screen, else none.
QScreen* screenWithMouse();
/// Centres the window on the screen under the pointer.
void centreOnScreenWithMouse(QWidget* window);
} // namespace WindowBehavior

QUELLIX_EXPORT_END
