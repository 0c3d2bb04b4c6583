#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class QLayout;

namespace Layouts {

/// Empties a layout that is built anew: its widgets are hidden at once and
/// deleted on the next turn (a click handler may still run in one), nested
/// layouts are emptied and deleted with it.
void clear(QLayout* layout);

} // namespace Layouts

QUELLIX_EXPORT_END
