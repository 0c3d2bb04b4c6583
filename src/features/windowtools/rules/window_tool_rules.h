#pragma once

#include "kit/export.h"

#include "kit/linara_math.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QSet>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The pure decisions of the window tools: edge snap, cycling, the switcher's
/// search, the exclusion list and carrying a frame to another screen. All
/// arguments of one call share one coordinate space (y downwards). Pure; any
/// thread.
namespace WindowToolRules {

/// Where a window released with the pointer at `point` snaps on `screen`:
/// full at the top edge, left or right at the side edges (within `threshold`,
/// top before left before right); nothing elsewhere, and never at the bottom.
std::optional<LinaraMath::Snap> edge(const QPointF& point, const QRectF& screen, double threshold);
/// The next entry to cycle to: 0 after the last one or from nothing or an
/// index out of range; nothing for an empty list.
std::optional<int> nextIndex(std::optional<int> current, int count);
/// Every word of the query occurs in "<app> <title>", ignoring case and
/// accents; an empty query matches everything.
bool matches(const QString& query, const QString& app, const QString& title);
/// The identifiers of the exclusion text: split at commas and line breaks,
/// trimmed, empty pieces dropped.
QSet<QString> excludedIdentifiers(const QString& text);
/// The frame carried from screen `from` to screen `to`, keeping its position
/// and size relative to the screen.
QRectF movedToNextDisplay(const QRectF& frame, const QRectF& from, const QRectF& to);

/// Text folded for matches(): NFKD without combining marks, then case-folded.
QString folded(const QString& text);

} // namespace WindowToolRules

namespace WindowToolRules {
/// The size of a window picture: the window scaled to fit 640 × 400 pixels
/// keeping its aspect (small windows are scaled up), each side cut to whole
/// pixels and at least 1; empty for a window without area.
QSize previewSize(const QSizeF& window);
/// Order of the switcher: by code point after canonical composition (NFC),
/// case-sensitive, not by locale.
int compareCodePoints(const QString& a, const QString& b);
} // namespace WindowToolRules

QUELLIX_EXPORT_END
