#pragma once

#include "kit/export.h"

#include "features/capture/rules/capture_plan.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The full-screen choice of a window or an area over a frozen picture of
/// one display: drag an area, click a window, Space switches between the
/// two, Esc cancels. Reports once, then closes itself. Main thread only.
class CaptureOverlay final : public QWidget {
    Q_OBJECT
public:
    /// A window on the desktop and its frame (root pixels).
    struct Window {
        quint32 id = 0;
        QRect frame;
    };
    /// `windowAt` gives the window under a point of the desktop, an empty
    /// frame when none; `done` gets the chosen rectangle in the picture's
    /// pixels with the window it frames, or nothing when the user cancelled.
    CaptureOverlay(CaptureMode mode, QImage frozen, QRect geometry, std::function<Window(const QPoint&)> windowAt,
                   std::function<void(std::optional<CapturePlan::Choice>)> done);

    CaptureMode mode() const { return m_mode; }
    /// The footer's text for the current mode.
    QString footer() const;
    /// Ends the choice as cancelled (the time limit, a second request).
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finish(std::optional<CapturePlan::Choice> chosen);
    /// The window under a point of this widget, its frame in widget pixels.
    Window windowUnder(const QPoint& local) const;
    QRect toPicture(const QRect& local) const;

    CaptureMode m_mode;
    QImage m_frozen;
    QRect m_geometry;
    std::function<Window(const QPoint&)> m_windowAt;
    std::function<void(std::optional<CapturePlan::Choice>)> m_done;
    std::optional<QPoint> m_pressAt;
    QRect m_selection;
    bool m_finished = false;
};

QUELLIX_EXPORT_END
