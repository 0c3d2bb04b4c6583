#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class QLayout;
class QVBoxLayout;
class QWidget;

/// The frame every tile of this folder draws: an island card of its width,
/// 128 points high, filling the tile, with a column for its content.
namespace TileCard {

/// Puts the card into `tile` and returns the column inside it.
QVBoxLayout* make(QWidget* tile, int width, int spacing);
/// Removes and deletes every item of the layout (rows being rebuilt).
void clear(QLayout* layout);

} // namespace TileCard

QUELLIX_EXPORT_END
