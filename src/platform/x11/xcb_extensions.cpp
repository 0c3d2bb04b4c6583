#include "platform/x11/xcb_extensions.h"

#include "core/module_library.h"

namespace XcbExtensions {

const XcbExtApi* get()
{
    return ModuleLibrary::openOnce<XcbExtApi>("libquellix_xcbext.so", xcbExtModuleEntry, xcbExtModuleVersion, nullptr);
}

} // namespace XcbExtensions
