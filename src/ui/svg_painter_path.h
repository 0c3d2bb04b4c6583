#pragma once

#include "kit/svg_path.h"

#include <QPainterPath>

/// A parsed SVG path as a QPainterPath (non-zero fill).
QPainterPath toPainterPath(const SVGPath::Path& path);
