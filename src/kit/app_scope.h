#pragma once

#include "kit/export.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The application a process belongs to, from the systemd unit its desktop
/// started it in ("app-gnome-org.gnome.Terminal-4242.scope"). Pure; any thread.
namespace AppScope {

/// The application id of a unit named app[-launcher]-ID-RANDOM.scope or
/// app[-launcher]-ID[@RANDOM].service (systemd escapes undone); nothing for
/// any other unit or an id that is no desktop-file name.
std::optional<QString> applicationId(QStringView unit);

/// The application of a /proc/PID/cgroup file: the app unit nearest the leaf
/// of its cgroup path.
std::optional<QString> fromCgroup(QByteArrayView text);

} // namespace AppScope

QUELLIX_EXPORT_END
