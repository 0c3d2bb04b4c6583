// Edit plans are exchanged as JSON; any plan must be safe to turn into
// pixel geometry, however wild its numbers.
#include "features/capture/rules/image_edit_plan.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const std::optional<ImageEditPlan> plan = ImageEditPlan::fromJson(doc.object());
    if (!plan)
        return 0;
    // What was read writes again and reads back the same (numbers JSON
    // cannot hold, such as an overflowing exponent, may not come back).
    if (const auto back = ImageEditPlan::fromJson(plan->toJson()); back && *back != *plan)
        __builtin_trap();
    const QSize source(4000, 3000);
    if (const auto crop = ImageEditGeometry::cropPixels(plan->crop, source)) {
        if (!QRect(QPoint(0, 0), source).contains(*crop))
            __builtin_trap();
        for (const UnitRectangle& box : plan->redactions)
            ImageEditGeometry::redactionOnCanvas(box, source, *crop, plan->padding);
    }
    ImageEditGeometry::watermarkText(plan->watermark);
    return 0;
}
