#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The three ways to take a screenshot, in the order every menu lists them.
enum class CaptureMode { screen, window, area };

namespace CaptureModes {
QList<CaptureMode> allCases();
QString rawValue(CaptureMode mode);
/// Exact and case-sensitive; nothing for any other text.
std::optional<CaptureMode> fromRaw(const QString& raw);
} // namespace CaptureModes

namespace CapturePlan {

/// One request to the screenshot tool: the whole display `display`
/// (one-based; absent = the display under the pointer, else the first), or
/// an interactive choice of a window or an area.
struct ScreenshotRequest {
    CaptureMode mode = CaptureMode::screen;
    std::optional<int> display;
    friend bool operator==(const ScreenshotRequest&, const ScreenshotRequest&) = default;
};

} // namespace CapturePlan

QUELLIX_EXPORT_END
