#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QLayout;
class QWidget;

/// Pieces the agent window's views share. Main thread only.
namespace PanelParts {

enum class Style { headline, body, caption, captionSecondary, secondary };

/// A plain-text label in the style.
QLabel* label(const QString& text, Style style, QWidget* parent = nullptr);
/// The placeholder of missing content: symbol, title, description.
QWidget* placeholder(const QString& title, const QString& symbol, const QString& description);

} // namespace PanelParts

QUELLIX_EXPORT_END
