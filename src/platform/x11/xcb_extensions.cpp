#include "platform/x11/xcb_extensions.h"

#include "core/module_library.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcXcbExt, "ch.tarnwick.quellix.x11.extensions")

namespace XcbExtensions {

const XcbExtApi* get()
{
    QString why;
    const XcbExtApi* api = ModuleLibrary::openedApi<XcbExtApi>("libquellix_xcbext.so", xcbExtModuleEntry, xcbExtModuleVersion, &why);
    if (!api) {
        static std::once_flag told;
        std::call_once(told, [&why] { qCWarning(lcXcbExt).noquote() << "X extensions module missing:" << why; });
    }
    return api;
}

} // namespace XcbExtensions
