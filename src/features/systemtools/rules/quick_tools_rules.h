#pragma once

#include "kit/export.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Geometry and choice rules of the quick-tools panel. Pure; any thread.
namespace QuickToolsRules {

/// The top-left corner of a panel of `size` centred on the pointer where it
/// fits inside the visible area, pushed in at the right and bottom edges and
/// never beyond the left or top edge.
QPoint placement(const QPoint& pointer, const QRect& visible, const QSize& size);

/// The centre of the k-th of the first eight favourites on the ring of an
/// area of this size: the first straight above the centre, the others
/// clockwise in steps of 45°, on an ellipse of 148 × 128 radius.
QPointF radialCentre(int k, const QSizeF& area);

/// What Return in the query field carries out: the first that applies.
enum class Submit { conversion, calculation, favorite, app, file, window, nothing };

struct Candidates {
    bool conversion = false;
    bool calculation = false;
    bool favorites = false;
    bool apps = false;
    bool files = false;
    bool windows = false;
};

Submit submit(const Candidates& c);

/// The unit conversion the command bar shows for a query, by the converter
/// tile's own rules: "5 km in mi" gives "3.107 mi". Nothing for text that is
/// no unit query or whose units do not convert; currency and clock-time
/// queries give nothing here.
std::optional<QString> conversion(const QString& query);

/// A calculated number as the command bar shows and copies it: whole
/// numbers without a point, others with up to ten decimals and no trailing
/// zeros, very large or small ones in exponent form.
QString formatNumber(double value);

} // namespace QuickToolsRules

QUELLIX_EXPORT_END
