#pragma once

#include "kit/export.h"

#include <QFont>

QUELLIX_EXPORT_BEGIN

/// The nine text styles of the island. Sizes are in device-independent
/// pixels, so that text keeps its size relative to the island's metrics.
namespace TypeStyle {
QFont islandTitle();
QFont islandBody();
QFont islandCaption();
QFont islandLabel();
QFont islandMicro();
QFont islandMicroNumber();
QFont islandNumber();
QFont islandTimer();
QFont islandCode();
} // namespace TypeStyle

QUELLIX_EXPORT_END
