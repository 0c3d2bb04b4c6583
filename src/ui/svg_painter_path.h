#pragma once

#include "kit/export.h"

#include "kit/svg_path.h"

#include <QPainterPath>

QUELLIX_EXPORT_BEGIN

/// A parsed SVG path as a QPainterPath (non-zero fill).
QPainterPath toPainterPath(const SVGPath::Path& path);

QUELLIX_EXPORT_END
