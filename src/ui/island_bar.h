#pragma once

#include "kit/export.h"

#include <QColor>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// A thin progress bar: a 4-point capsule track with a filled part in `tint`.
/// The filled part is never shorter than its 4-point cap.
class IslandBar final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(QColor tint READ tint WRITE setTint)
public:
    static constexpr int thickness = 4;

    explicit IslandBar(QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    /// Width of the filled part for a bar `width` wide (value clamped to
    /// 0...1, a non-number counting as 0).
    static double fillWidth(double width, double value);
    static void paint(QPainter& painter, const QRectF& rect, double value, const QColor& tint);

    QSize sizeHint() const override { return {120, thickness}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    QColor m_tint;
};

QUELLIX_EXPORT_END
