#pragma once

#include "kit/export.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The screen colour sampler on X11: a frozen picture of one display, a
/// magnified view around the pointer, a click takes the colour under it and
/// Esc cancels. Reports once, then closes itself. Main thread only.
class ColorSampleOverlay final : public QWidget {
    Q_OBJECT
public:
    /// `done` gets "#RRGGBB" or none.
    ColorSampleOverlay(QImage frozen, QRect geometry, std::function<void(std::optional<QString>)> done);

    /// The colour of the frozen picture under a point of this widget.
    QString colorAt(const QPoint& local) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finish(std::optional<QString> hex);

    QImage m_frozen;
    std::function<void(std::optional<QString>)> m_done;
    QPoint m_pointer{-1, -1};
    bool m_finished = false;
};

QUELLIX_EXPORT_END
