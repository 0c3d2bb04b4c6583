#pragma once

#include "kit/export.h"

#include <QColor>

QUELLIX_EXPORT_BEGIN

/// The colour roles of the island and of every view shown in it.
struct IslandPalette {
    enum class Scheme { light, dark };

    QColor background;    ///< the island panel itself
    QColor card;          ///< a card at rest
    QColor cardHover;     ///< card or round button under the pointer; bar tracks; secondary pills
    QColor cardWarm;      ///< a warm (attention) card
    QColor primaryText;   ///< main text and icons
    QColor secondaryText; ///< secondary text, card headers
    QColor tertiaryText;  ///< least important text
    QColor accent;        ///< accent fills
    QColor accentText;    ///< accent-coloured text and symbols on cards
    QColor onAccent;      ///< text and icons on an accent fill
    QColor warm;          ///< attention colour of text and symbols
    QColor warmFill;      ///< fill of warm pill buttons
    QColor onWarm;        ///< text on a warm fill
    QColor separator;     ///< hairlines and thin outlines
    QColor field;         ///< text input areas
    QColor danger;        ///< destructive actions
    QColor dot;           ///< small accent marks
    Scheme scheme = Scheme::dark;

    bool operator==(const IslandPalette& other) const;

    /// The black panel at the notch; independent of the desktop's appearance.
    static const IslandPalette& notch();
    static const IslandPalette& light();
    static const IslandPalette& dark();
    /// The translucent look over the light or dark palette, with the given
    /// desktop accent colour.
    static IslandPalette glass(bool dark, const QColor& systemAccent);
};

/// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

QUELLIX_EXPORT_END
