#pragma once

#include "kit/export.h"

#include "kit/module.h"
#include "kit/permission.h"
#include "kit/tile_kind.h"

#include <QList>

QUELLIX_EXPORT_BEGIN

/// Which privacy permissions a selection of modules and tiles needs.
namespace SetupPermissions {

/// In the order of Permissions::all(), each once. Tiles count only together
/// with the island module. Pure; any thread.
QList<Permission> required(const ModuleSet& modules, const TileSet& tiles);

} // namespace SetupPermissions

QUELLIX_EXPORT_END
