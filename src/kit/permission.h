#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The privacy permissions a module can need, in the order lists show them.
enum class Permission { accessibility, calendar, reminders, microphone, speech, screenRecording, automation, audioCapture };

namespace Permissions {
const QList<Permission>& all();
QString rawValue(Permission p);
/// Exact raw values only ("accessibility", never "Accessibility").
std::optional<Permission> fromRawValue(const QString& raw);
/// The German name lists and rows show.
QString name(Permission p);
/// What the program uses the permission for, in one sentence.
QString explanation(Permission p);
/// The anchor of the permission's entry in the privacy settings.
QString anchor(Permission p);
/// Where the desktop lets the user grant it; empty when this desktop has no
/// such setting (the permission then counts as not needed here).
QString settingsCommand(Permission p, const QString& desktop);
} // namespace Permissions

QUELLIX_EXPORT_END
