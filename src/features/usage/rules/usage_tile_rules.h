#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the usage tile and its ring show, computed from a report.
namespace UsageTileRules {

/// A ring segment: a model (none for the combined rest) and its span.
struct Segment {
    std::optional<ModelUsage> model;
    double start = 0;
    double end = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};

/// The first four models, then one segment for the rest when there is any.
QList<Segment> segments(const UsageReport& report);
/// Where a segment's arc stops: a little early for wider segments, so the
/// track shows between them.
double visibleEnd(const Segment& segment);
/// Opacity of the accent colour for a rank (1, 0.7, 0.5, then 0.35).
double rankOpacity(int rank);
/// The model name without "claude-".
QString shortModel(const QString& model);
/// What the ring may write of a model under its share, longest first: the
/// short name without its release date and with its version in dots
/// ("sonnet-4.5"), then its family alone ("sonnet").
QStringList ringNames(const QString& model);
/// A list row's label: the short name, preceded by the title for every
/// provider but Claude Code.
QString rowLabel(const ModelUsage& model);
/// A whole percent, rounded half away from zero; nothing for a value that is
/// not finite or has no 64-bit whole form.
std::optional<qint64> wholePercent(double percent);

/// The footer line and its tooltip; empty text for no footer.
struct Footer {
    enum class Kind { none, quota, live, last };
    Kind kind = Kind::none;
    QString text;
    QString toolTip;
};
/// timeText formats a time as the short time style. claudeWorking, where
/// the agent monitor knows it, decides whether Claude Code's activity is live.
Footer footer(const UsageReport& report, const std::function<QString(const QDateTime&)>& timeText,
              std::optional<bool> claudeWorking = std::nullopt);

/// The ring's accessible value.
QString accessibleValue(const UsageReport& report);

/// The tile's tooltip: the window's days, newest first, each with its
/// tokens and how they split by kind (all agents together), and the sum
/// of the window; empty without a dated day.
QString daysToolTip(const UsageReport& report);

} // namespace UsageTileRules

QUELLIX_EXPORT_END
