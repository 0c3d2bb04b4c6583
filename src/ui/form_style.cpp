#include "ui/form_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>

namespace {

QColor mixed(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

/// A chosen segment: a checked button of a row of exclusive ones.
bool chosenSegment(const QStyleOption* option)
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && !(button->features & QStyleOptionButton::Flat) && (button->state & QStyle::State_On);
}

} // namespace

FormStyle::FormStyle() : QProxyStyle() {}

QColor FormStyle::edge(const QPalette& palette, QPalette::ColorGroup group)
{
    return mixed(palette.color(group, QPalette::Window), palette.color(group, QPalette::WindowText), 0.5);
}

int FormStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    // An etched disabled text reads as a second copy of it, a pixel off.
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Fusion frames a spin box itself, in the same shade as its other edges.
    if (control != CC_SpinBox || !baseStyle()
        || baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (!spin || !spin->frame || (option->state & State_HasFocus))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(edge(option->palette), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Other styles draw their edges from the palette's roles themselves.
    if (!baseStyle() || baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    // A disabled control keeps its edge: its words say that it rests, and
    // its box must still be seen.
    const QColor line = edge(option->palette);
    const QRect rect = option->rect;
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        if (option->state & State_HasFocus && option->state & State_KeyboardFocusChange)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(QPen(line, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    case PE_IndicatorRadioButton: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre = QRectF(rect).center() + QPointF(0.5, 0.5);
        const qreal radius = (rect.width() + (rect.width() + 1) % 2) / 2.0 - 1;
        painter->setPen(QPen(line, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(centre, radius, radius);
        painter->restore();
        return;
    }
    case PE_PanelButtonCommand:
    case PE_FrameLineEdit:
        if (element == PE_PanelButtonCommand && qstyleoption_cast<const QStyleOptionButton*>(option)
            && (qstyleoption_cast<const QStyleOptionButton*>(option)->features & QStyleOptionButton::Flat))
            return;
        if (option->state & State_HasFocus)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(line, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
        return;
    default:
        return;
    }
}

void FormStyle::install()
{
    if (!qobject_cast<FormStyle*>(QApplication::style()))
        QApplication::setStyle(new FormStyle);
}

void FormStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The face below needs to know when the pointer enters and leaves.
    if (auto* button = qobject_cast<QPushButton*>(widget); button && button->isFlat())
        button->setAttribute(Qt::WA_Hover);
}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == CE_PushButtonBevel) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool hovered = button && (button->features & QStyleOptionButton::Flat) && (button->state & State_Enabled)
            && (button->state & (State_MouseOver | State_HasFocus)) && !(button->state & (State_Sunken | State_On));
        if (hovered) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QColor fill = option->palette.color(QPalette::Highlight);
            fill.setAlphaF(button->state & State_MouseOver ? 0.16 : 0.08);
            QColor edge = option->palette.color(QPalette::Highlight);
            edge.setAlphaF(0.45);
            painter->setPen(QPen(edge, 1));
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter->restore();
        }
    }
    if (element == CE_PushButtonBevel && chosenSegment(option)) {
        // The chosen segment lies on the highlight, as a segmented control
        // marks its choice; the style's own sunken face barely differs.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option->palette.color(QPalette::Highlight));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        return;
    }
    if (element == CE_PushButtonLabel && chosenSegment(option)) {
        QStyleOptionButton chosen(*qstyleoption_cast<const QStyleOptionButton*>(option));
        chosen.palette.setColor(QPalette::ButtonText, option->palette.color(QPalette::HighlightedText));
        QProxyStyle::drawControl(element, &chosen, painter, widget);
        return;
    }
    if (element == CE_PushButtonLabel) {
        // At rest a flat button's words are in the link colour, so that they
        // read as something to press and not as a line of the form.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (button->features & QStyleOptionButton::Flat) && (button->state & State_Enabled)) {
            QStyleOptionButton linked(*button);
            linked.palette.setColor(QPalette::ButtonText, option->palette.color(QPalette::Link));
            QProxyStyle::drawControl(element, &linked, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
