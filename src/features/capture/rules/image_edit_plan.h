#pragma once

#include "kit/export.h"

#include <QJsonValue>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A rectangle in fractions of an image's width and height, origin at the
/// top left, y downwards.
struct UnitRectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    /// Clamped into the unit square: not finite → 0, then x, y into 0…1 and
    /// the sizes into 0…(1 − origin).
    static UnitRectangle make(double x, double y, double width, double height);
    static UnitRectangle full() { return {0, 0, 1, 1}; }

    QJsonValue toJson() const;
    /// All four numbers required; taken as stored (no clamping).
    static std::optional<UnitRectangle> fromJson(const QJsonValue& json);
    friend bool operator==(const UnitRectangle&, const UnitRectangle&) = default;
};

/// The edits of the image editor: a crop, black boxes, a watermark and a
/// white border, applied to a copy. Pure; any thread.
struct ImageEditPlan {
    UnitRectangle crop = UnitRectangle::full();
    QList<UnitRectangle> redactions;
    QString watermark;
    int padding = 0;

    QJsonValue toJson() const;
    /// All four keys required.
    static std::optional<ImageEditPlan> fromJson(const QJsonValue& json);
    friend bool operator==(const ImageEditPlan&, const ImageEditPlan&) = default;
};

/// The pixel geometry of rendering a plan onto an image of a given size.
/// Every step from fractions to whole pixels is guarded: values that are
/// not numbers or far out of range give no rectangle rather than overflow.
namespace ImageEditGeometry {

inline constexpr int maxPadding = 256;
inline constexpr int canvasLimit = 16384;

/// The smallest whole-pixel rectangle holding the fractional one (origin
/// rounded down, far edges up); nothing when a value is not finite or out
/// of any image's range.
std::optional<QRect> integral(double x, double y, double width, double height);
/// The crop in source pixels; nothing when it is under one pixel wide or high.
std::optional<QRect> cropPixels(const UnitRectangle& crop, QSize source);
int clampedPadding(int padding);
/// The canvas: the crop grown by the padding on every side.
QSize canvasSize(QSize cropped, int padding);
/// A box of the source image on the canvas (origin top left), not yet
/// clipped to the picture; nothing when its numbers are unusable.
std::optional<QRect> redactionOnCanvas(const UnitRectangle& box, QSize source, const QRect& crop, int padding);
/// The watermark as drawn: nothing when it is blank, else its first 200
/// characters as entered.
std::optional<QString> watermarkText(const QString& watermark);
/// Width / 32 in whole points, 12 to 64.
int watermarkPointSize(int croppedWidth);
/// 8 with a padding below 8, else the clamped padding.
int watermarkMargin(int padding);

} // namespace ImageEditGeometry

QUELLIX_EXPORT_END
