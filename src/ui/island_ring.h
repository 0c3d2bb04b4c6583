#pragma once

#include "kit/export.h"

#include <QColor>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// A 12-point ring gauge: the full track circle and an arc in `tint` that
/// starts at 12 o'clock and runs clockwise. Changes of value animate with
/// `Motion::quick()`.
class IslandRing final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double shownValue READ shownValue WRITE setShownValue)
    Q_PROPERTY(QColor tint READ tint WRITE setTint)
    Q_PROPERTY(QColor track READ track WRITE setTrack)
public:
    static constexpr int diameter = 12;
    static constexpr double lineWidth = 2;

    explicit IslandRing(QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    /// The value drawn right now (follows `value` through the animation).
    double shownValue() const { return m_shown; }
    void setShownValue(double value);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    QColor track() const { return m_track; }
    void setTrack(const QColor& track);

    /// The arc's span in degrees, clockwise from 12 o'clock.
    static double arcSpan(double value);
    static void paint(QPainter& painter, const QRectF& rect, double value, const QColor& tint, const QColor& track);

    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    double m_shown = 0;
    QColor m_tint;
    QColor m_track;
};

QUELLIX_EXPORT_END
