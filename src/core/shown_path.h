#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

namespace Paths {

/// A path as the user reads it: below the home folder it starts with "~"
/// ("~/.local/share/Quellix"), any other stays as it is. Any thread.
QString shown(const QString& path);

} // namespace Paths

QUELLIX_EXPORT_END
