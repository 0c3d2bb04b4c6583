#include "ui/form_style.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

FormStyle::FormStyle() : QProxyStyle() {}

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
