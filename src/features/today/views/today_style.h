#pragma once

#include "kit/export.h"

#include <QColor>
#include <QString>

QUELLIX_EXPORT_BEGIN

class QToolButton;
class QWidget;

/// Pieces the Today cards share. Main thread only.
namespace TodayStyle {

/// Lays a text input on the palette's field colour in a rounded rectangle
/// of radius 6, without a border, 8 points in at the sides and 4 above and
/// below, and keeps it so when the palette changes.
void field(QWidget* input);

/// A borderless button showing a symbol in a colour, with its label as
/// accessible name and tooltip.
QToolButton* symbolButton(const QString& symbol, const QColor& color, const QString& label, int size,
                          QWidget* parent);
void setSymbol(QToolButton* button, const QString& symbol, const QColor& color, const QString& label);

/// A borderless text button in the given colour and the label font.
void textButton(QWidget* button, const QColor& color);

} // namespace TodayStyle

QUELLIX_EXPORT_END
