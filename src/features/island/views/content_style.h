#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

/// Small helpers the island's content views share: plain-text labels in an
/// island text style and palette role, symbol images, and the repaint hook
/// for theme changes. Main thread only.
namespace ContentStyle {

/// The colour roles content views use by name.
enum class Role { primary, secondary, tertiary, warm, accentText, onAccent, danger };

QColor color(Role role);

/// A label that never interprets its text as markup.
QLabel* text(const QString& text, const QFont& font, Role role, QWidget* parent = nullptr);
/// Sets the label's colour from the current island palette.
void tint(QLabel* label, Role role);
/// A label showing a symbol in the role's colour.
QLabel* symbol(const QString& name, int size, Role role, QWidget* parent = nullptr);
void setSymbol(QLabel* label, const QString& name, int size, Role role);
/// A tooltip that shows outside text literally, even when it looks like
/// markup (tooltips otherwise guess and render rich text).
QString plainToolTip(const QString& text);
/// Button text shown literally ("&" is no mnemonic).
QString plainButtonText(const QString& text);

/// The font with another weight.
QFont weighted(QFont font, QFont::Weight weight);
/// Limits a word-wrapped label to the given number of lines.
void limitLines(QLabel* label, int lines);

/// Calls `refresh` on the receiver's thread whenever the island palette
/// changes, for as long as `receiver` lives.
void onPaletteChange(QObject* receiver, const std::function<void()>& refresh);

} // namespace ContentStyle
