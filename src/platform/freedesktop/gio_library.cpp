#include "platform/freedesktop/gio_module_api.h"

#include "core/module_library.h"

const GioModuleApi* gioLibrary(QString* why)
{
    return ModuleLibrary::openOnce<GioModuleApi>("libquellix_gio.so", gioModuleEntry, gioModuleVersion, why);
}
