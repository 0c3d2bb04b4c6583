#pragma once

#include "kit/export.h"
#include "ui/symbols.h"

#include <functional>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

QUELLIX_EXPORT_BEGIN

class QAbstractButton;
class QAbstractScrollArea;
class QComboBox;
class QSlider;
class QToolButton;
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
/// A plain-text label of at most `lines` lines that ends in "…" where the
/// text does not fit its width (the whole text then in its tooltip), so a
/// long prompt or step is shortened, never cut through its letters.
QLabel* elided(const QString& text, const QFont& font, Role role, int lines, QWidget* parent = nullptr);
/// The same for a name (a file's): its lines break between words only, and a
/// word wider than the line is shortened in its middle, never split.
QLabel* elidedName(const QString& text, const QFont& font, Role role, int lines, QWidget* parent = nullptr);
/// Gives a label made by elided() a new text (other labels just take it).
void setElidedText(QLabel* label, const QString& text);

/// Calls `refresh` on the receiver's thread whenever the island palette
/// changes, for as long as `receiver` lives.
void onPaletteChange(QObject* receiver, const std::function<void()>& refresh);

/// Lays a text input on the palette's field colour in a rounded rectangle
/// of radius 6, without a border, 8 points in at the sides and 4 above and
/// below, and keeps it so when the palette changes.
void field(QWidget* input);
/// The same in another font and with `side` points in at the sides, for a
/// field too narrow for its placeholder otherwise.
void field(QWidget* input, const QFont& font, int side);

/// A scroll area on an island surface: no background of its own, and a
/// thin scroll bar in the palette's text colour on nothing (never the
/// desktop's light bar on a black card), kept so when the palette changes.
void scrollArea(QAbstractScrollArea* area);
/// The style sheet of that scroll bar, for a view with a style sheet of its
/// own (a field that scrolls).
QString scrollBarSheet();

/// A borderless button showing a symbol in a colour, with its label as
/// accessible name and tooltip.
QToolButton* symbolButton(const QString& symbol, const Symbols::Ink& ink, const QString& label, int size,
                          QWidget* parent);
void setSymbol(QToolButton* button, const QString& symbol, const Symbols::Ink& ink, const QString& label);

/// A borderless text button in the given colour and the label font.
void textButton(QWidget* button, const QColor& color);

/// A push button on an island surface: the palette's field colour in a
/// rounded rectangle, its text and icon in the main text colour, lighter
/// under the pointer; never the desktop's light button on black. Kept so
/// when the palette changes.
void button(QAbstractButton* button);
/// A field and a button as field() and button() make them, in the black
/// island's colours whatever the island's style: for a surface that is
/// black in every style (the app grid's backdrop).
void fieldOnBlack(QWidget* input);
void buttonOnBlack(QAbstractButton* button);

/// A drop-down choice on an island surface: the field colour with the
/// main text colour, its arrow and list in the same colours, the chosen
/// row in the accent; kept so when the palette changes.
void choice(QComboBox* box);

/// A slider on an island surface: a thin track in the palette's track
/// colour, the part up to the value in the accent, a round knob in the main
/// text colour; kept so when the palette changes.
void slider(QSlider* slider);

} // namespace ContentStyle

QUELLIX_EXPORT_END
