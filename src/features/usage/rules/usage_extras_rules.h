#pragma once

#include "kit/export.h"

#include "features/usage/rules/codex_home.h"

#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Checks for adding an extra Codex data folder.
namespace UsageExtrasRules {

inline constexpr int labelLength = 60;

enum class Refusal { noSessions, alreadyIncluded, labelNotUnique };
/// The German sentence shown for a refusal.
QString description(Refusal refusal);

/// Decides whether the folder can be added. sessionsExists: a folder lies at
/// its sessions path; canonical: that sessions folder made canonical;
/// resolved: the canonical sessions folders already read; labels: the labels
/// already used ("Standard" is always taken). On success gives the label to
/// store: trimmed, then cut to 60 characters (cut before comparing, so two
/// long names sharing their first 60 characters collide).
struct Outcome {
    std::optional<Refusal> refusal;
    QString label;
};
Outcome check(bool sessionsExists, const QString& canonical, const QStringList& resolved, const QStringList& labels,
              const QString& name);

} // namespace UsageExtrasRules

QUELLIX_EXPORT_END
