#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The round knob of the dial: a ring that fills clockwise with a value in
/// 0…1 (288° at most, a dot at 0), a centre button with a symbol, and a
/// caption. Dragging up raises the value (160 points span the range), a
/// wheel notch moves it by 0.1, a trackpad by its distance ÷ 300; the centre
/// button runs the action. The knob reads its value through `value` and
/// hands every change to `setValue`. Main thread.
class DialKnob final : public QWidget {
    Q_OBJECT
public:
    DialKnob(std::function<double()> value, std::function<void(double)> setValue, std::function<void()> action,
             QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setText(const QString& text);
    void setLabel(const QString& label);
    QString symbol() const { return m_symbol; }
    QString text() const { return m_text; }
    /// Draws the value read anew.
    void refresh() { update(); }
    QSize sizeHint() const override;
    /// The face's rectangle (92 × 92) in widget coordinates.
    QRect face() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool inCentre(const QPointF& p) const;
    std::function<double()> m_value;
    std::function<void(double)> m_set;
    std::function<void()> m_action;
    QString m_symbol;
    QString m_text;
    std::optional<double> m_dragStart;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

QUELLIX_EXPORT_END
