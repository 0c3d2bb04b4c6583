#pragma once

#include "kit/export.h"

#include <QLoggingCategory>

QUELLIX_EXPORT_BEGIN

/// The island's account of what it decided (opening, closing, the close
/// grace, what the closed island draws): debug lines, off unless
/// QT_LOGGING_RULES turns "ch.tarnwick.quellix.island.debug" on.
Q_DECLARE_LOGGING_CATEGORY(lcIsland)

QUELLIX_EXPORT_END
