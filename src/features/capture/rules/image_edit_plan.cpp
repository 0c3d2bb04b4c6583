#include "features/capture/rules/image_edit_plan.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

UnitRectangle UnitRectangle::make(double x, double y, double width, double height)
{
    const auto origin = [](double v) { return !std::isfinite(v) ? 0.0 : v > 1 ? 1.0 : v < 0 ? 0.0 : v; };
    const auto extent = [](double v, double from) {
        if (!std::isfinite(v))
            return 0.0;
        if (v > 1 - from)
            v = 1 - from;
        return v < 0 ? 0.0 : v;
    };
    UnitRectangle r;
    r.x = origin(x);
    r.y = origin(y);
    r.width = extent(width, r.x);
    r.height = extent(height, r.y);
    return r;
}

QJsonValue UnitRectangle::toJson() const
{
    return QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height}};
}

std::optional<UnitRectangle> UnitRectangle::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    UnitRectangle r;
    double* fields[] = {&r.x, &r.y, &r.width, &r.height};
    const char* keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = o.value(QLatin1String(keys[i]));
        if (!v.isDouble())
            return std::nullopt;
        *fields[i] = v.toDouble();
    }
    return r;
}

QJsonValue ImageEditPlan::toJson() const
{
    QJsonArray boxes;
    for (const UnitRectangle& r : redactions)
        boxes.append(r.toJson());
    return QJsonObject{{QStringLiteral("crop"), crop.toJson()},
                       {QStringLiteral("redactions"), boxes},
                       {QStringLiteral("watermark"), watermark},
                       {QStringLiteral("padding"), padding}};
}

std::optional<ImageEditPlan> ImageEditPlan::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const std::optional<UnitRectangle> crop = UnitRectangle::fromJson(o.value(QLatin1String("crop")));
    const QJsonValue boxes = o.value(QLatin1String("redactions"));
    const QJsonValue watermark = o.value(QLatin1String("watermark"));
    const QJsonValue padding = o.value(QLatin1String("padding"));
    if (!crop || !boxes.isArray() || !watermark.isString() || !padding.isDouble())
        return std::nullopt;
    const double p = padding.toDouble();
    if (p != std::floor(p) || std::abs(p) > 2147483647.0)
        return std::nullopt;
    ImageEditPlan plan;
    plan.crop = *crop;
    for (const QJsonValue& b : boxes.toArray()) {
        const std::optional<UnitRectangle> r = UnitRectangle::fromJson(b);
        if (!r)
            return std::nullopt;
        plan.redactions.append(*r);
    }
    plan.watermark = watermark.toString();
    plan.padding = int(p);
    return plan;
}

namespace ImageEditGeometry {

namespace {
// Far beyond any canvas, well inside int: a value past it cannot be drawn.
constexpr double kRange = 1 << 28;
} // namespace

std::optional<QRect> integral(double x, double y, double width, double height)
{
    for (double v : {x, y, width, height}) {
        if (!std::isfinite(v) || std::abs(v) > kRange)
            return std::nullopt;
    }
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    const double left = std::floor(x);
    const double top = std::floor(y);
    const double right = std::ceil(x + width);
    const double bottom = std::ceil(y + height);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

std::optional<QRect> cropPixels(const UnitRectangle& crop, QSize source)
{
    const std::optional<QRect> r = integral(crop.x * source.width(), crop.y * source.height(), crop.width * source.width(),
                                            crop.height * source.height());
    if (!r || r->width() < 1 || r->height() < 1)
        return std::nullopt;
    // Cutting takes what of the rectangle lies on the image.
    const QRect on = r->intersected(QRect(QPoint(0, 0), source));
    if (on.width() < 1 || on.height() < 1)
        return std::nullopt;
    return on;
}

int clampedPadding(int padding)
{
    return qBound(0, padding, maxPadding);
}

QSize canvasSize(QSize cropped, int padding)
{
    const int p = clampedPadding(padding);
    return {cropped.width() + 2 * p, cropped.height() + 2 * p};
}

std::optional<QRect> redactionOnCanvas(const UnitRectangle& box, QSize source, const QRect& crop, int padding)
{
    const int p = clampedPadding(padding);
    return integral(box.x * source.width() - crop.x() + p, box.y * source.height() - crop.y() + p,
                    box.width * source.width(), box.height * source.height());
}

std::optional<QString> watermarkText(const QString& watermark)
{
    if (watermark.trimmed().isEmpty())
        return std::nullopt;
    return watermark.left(200);
}

int watermarkPointSize(int croppedWidth)
{
    return qBound(12, croppedWidth / 32, 64);
}

int watermarkMargin(int padding)
{
    return padding < 8 ? 8 : clampedPadding(padding);
}

} // namespace ImageEditGeometry
