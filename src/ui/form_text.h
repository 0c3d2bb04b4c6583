#pragma once

#include "kit/export.h"

#include <QFont>
#include <QLabel>
#include <QString>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// Labels of the desktop-styled windows (welcome window, settings panes):
/// always plain text, wrapping. Main thread; the caller owns the label.
namespace FormText {

/// Body text.
QLabel* plain(const QString& text, QWidget* parent = nullptr);
/// A footnote: smaller and in the placeholder colour.
QLabel* caption(const QString& text);
/// A hint in the placeholder colour at body size.
QLabel* note(const QString& text);
/// A failure line: footnote size, in the danger colour.
QLabel* failure(const QString& text);
/// Body text with another weight and size.
QLabel* weighted(const QString& text, QFont::Weight weight, double scale = 1.0);

} // namespace FormText

QUELLIX_EXPORT_END
