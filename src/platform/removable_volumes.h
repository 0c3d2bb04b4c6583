#pragma once

#include "kit/export.h"

#include <QObject>
#include <QStringList>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Mounted volumes on removable or ejectable drives (USB sticks, SD cards,
/// optical discs), from UDisks2. Main thread only.
namespace RemovableVolumes {
/// Each volume's label, else the last component of its mount point; `done`
/// runs on the main thread (with nothing when UDisks2 does not answer).
void list(QObject* context, std::function<void(const QStringList& names)> done);
} // namespace RemovableVolumes

QUELLIX_EXPORT_END
