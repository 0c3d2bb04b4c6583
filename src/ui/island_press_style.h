#pragma once

#include "kit/export.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// The island's button style: a pressed button shrinks to 97 % (not under
/// reduced motion) and darkens by 0.06; a disabled one is drawn at 0.55.
namespace IslandPressStyle {
/// Sets the painter up for a button face in `rect` at press progress
/// 0 (released) ... 1 (pressed).
void begin(QPainter& painter, const QRectF& rect, double pressed, bool enabled, bool reduceMotion);
/// `color` with the press darkening applied.
QColor adjust(const QColor& color, double pressed);
} // namespace IslandPressStyle

/// Base of the island's buttons: hover flag, press progress animated with
/// `Motion::press()`, and repaint on palette changes. The whole widget is the
/// hit area.
class IslandButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double pressProgress READ pressProgress WRITE setPressProgress)
public:
    explicit IslandButton(QWidget* parent = nullptr);

    bool hovering() const { return m_hovering; }
    double pressProgress() const { return m_press; }
    void setPressProgress(double value);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    /// Starts painting the face: press style applied.
    void beginFace(QPainter& painter) const;

private:
    bool m_hovering = false;
    double m_press = 0;
};

QUELLIX_EXPORT_END
