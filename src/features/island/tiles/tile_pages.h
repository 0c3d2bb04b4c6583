#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class IslandRoot;

/// Puts the tile strips into the island: the four tile pages (home, mac,
/// ai, tools) show a strip each, and the files page reads the clipboard
/// history. Main thread only.
namespace TilePages {

/// Fills the root view's feeds; pages it does not know keep their view.
void attach(IslandRoot& root);

} // namespace TilePages

QUELLIX_EXPORT_END
