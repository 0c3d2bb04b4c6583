#pragma once

#include "kit/export.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The island's geometry works in global screen points with the origin at the
/// bottom left of the primary screen and y growing upwards, so that "the top
/// edge of a screen" is its maximum y. QRectF is used as (x, minY, width,
/// height) in that space; YFlip converts to and from Qt's y-down space.
/// Pure; any thread.
namespace IslandGeom {
inline double minY(const QRectF& r) { return r.y(); }
inline double maxY(const QRectF& r) { return r.y() + r.height(); }
inline double midX(const QRectF& r) { return r.x() + r.width() / 2; }
/// Half-open containment: minimum edges inside, maximum edges outside; an
/// empty rectangle contains nothing.
bool contains(const QRectF& r, const QPointF& p);
/// Rounds to the nearest whole point, halves away from zero.
double roundPoint(double v);
} // namespace IslandGeom

/// Conversion between the y-up island space and Qt's y-down global space.
/// primaryBottom is the y-down coordinate of the primary screen's bottom edge
/// (its geometry's y + height), where y-up 0 lies.
struct YFlip {
    double primaryBottom = 0;

    QRectF rectToQt(const QRectF& up) const { return {up.x(), primaryBottom - IslandGeom::maxY(up), up.width(), up.height()}; }
    QRectF rectFromQt(const QRectF& qt) const { return {qt.x(), primaryBottom - (qt.y() + qt.height()), qt.width(), qt.height()}; }
    /// A pointer in the top row of pixels (y-down 0) lies exactly on the
    /// screen's top edge, which the island's hit areas include.
    QPointF pointFromQt(const QPointF& qt) const { return {qt.x(), primaryBottom - qt.y()}; }
    QPointF pointToQt(const QPointF& up) const { return {up.x(), primaryBottom - up.y()}; }
};

/// Shape constants and hit areas of the island.
namespace NotchGeometry {
inline constexpr double openRadius = 24;
inline constexpr double triggerEdge = 4;
inline constexpr double triggerInset = 16;
inline constexpr int triggerDwellMilliseconds = 200;
inline constexpr int closeGraceMilliseconds = 300;
/// The rectangle by which openRect reaches above the screen's top edge.
inline constexpr double shadowMargin = 48;
/// Size of the island's panel.
inline constexpr double panelWidth = 744;
inline constexpr double panelHeight = 520;
/// The zone at a screen's top centre that moves the closed island there.
inline constexpr double followZoneWidth = 440;
inline constexpr double followZoneHeight = 110;

double closedRadius(double notchHeight);
double shoulder(double notchHeight, bool open);
double pillWidth(double menuBarHeight);

/// The pointer rests in the hover band: within edge points below the top
/// edge (both ends inclusive) and within the notch less triggerInset per side.
bool isOnTopEdge(const QPointF& mouse, const QRectF& screen, double notchWidth, double edge);

struct Notch {
    bool hasNotch = false;
    QSizeF size;
    friend bool operator==(const Notch& a, const Notch& b) { return a.hasNotch == b.hasNotch && a.size == b.size; }
};
/// The notch of a screen from its frame and visible frame; a camera notch
/// needs a top inset and both top areas, otherwise a pill as wide as seven
/// menu-bar heights takes its place (the menu bar counted at least 24 high).
Notch measureNotch(const QRectF& frame, const QRectF& visibleFrame, double topInset = 0,
                   std::optional<QRectF> topLeftArea = std::nullopt,
                   std::optional<QRectF> topRightArea = std::nullopt);

QRectF notchRect(const QRectF& screen, const QSizeF& notch);
QRectF openRect(const QRectF& screen, double openWidth, double openHeight);
/// The panel's frame: 744 × 520 hanging from the top centre.
QRectF panelFrame(const QRectF& screen);
/// notchRect grown 40 points sideways and 30 up and down: where a file drag
/// from another application opens the island.
QRectF dragZone(const QRectF& notchRect);

/// The closed wings with a toast: how wide each wing's column is and where
/// the text stands. A text that fits the right wing on one line stands there
/// (the column its width plus 16, at least 92; the row may grow to the open
/// island's width); a longer one is wrapped under the notch, across the row,
/// so that a notice is read whole.
struct ToastWings {
    double halfWidth = 92;
    /// The width of the text's box under the notch; 0 while the text stands
    /// in the right wing.
    double belowWidth = 0;
};
ToastWings toastWings(std::optional<double> toastTextWidth, double notchWidth);
/// The widest closed row: the open island's width.
inline constexpr double widestWingRow = 648;
/// The text's margin at the row's ends, and the room under a wrapped text.
inline constexpr double toastInset = 16;
inline constexpr double toastBelowPadding = 8;
/// The width of one closed wing's column (toastWings' halfWidth).
double wingHalfWidth(std::optional<double> toastTextWidth, double notchWidth);

struct ClosedState {
    bool hasNotch = false;
    bool urgentWings = false;
    bool activityWings = false;
    bool quietWings = false;
    bool hasRing = false;
    bool near = false;
    std::optional<double> toastTextWidth;
    /// The height of the toast's text wrapped to toastWings' belowWidth (0
    /// while it stands in the wing).
    double toastTextHeight = 0;
};
/// The clickable area of the closed island; the zero rectangle when nothing
/// is shown beside a pill.
QRectF closedRect(const QRectF& screen, const QSizeF& notch, const ClosedState& state);

/// Where the hanging mascot sits.
QPointF mascotAnchor(const QRectF& screen, const QSizeF& notch, double openWidth, double openHeight, bool open,
                     double dx, double dy);
} // namespace NotchGeometry

/// Choosing a screen for a point.
namespace ScreenPick {
/// The first frame whose top-centre zone (half-open) holds the point.
std::optional<int> topCenterScreen(const QPointF& mouse, const QList<QRectF>& frames, double zoneWidth,
                                   double zoneHeight);
/// The first frame holding the point, all four edges inclusive.
std::optional<int> screen(const QPointF& containing, const QList<QRectF>& frames);
} // namespace ScreenPick

QUELLIX_EXPORT_END
