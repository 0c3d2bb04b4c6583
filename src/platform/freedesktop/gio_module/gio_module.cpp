#include "platform/freedesktop/gio_module_api.h"

namespace {

const GioModuleApi api = {
    gioModuleVersion,
#define QUELLIX_GIO_ENTRY(name) &::name,
    QUELLIX_GIO_FUNCTIONS(QUELLIX_GIO_ENTRY)
#undef QUELLIX_GIO_ENTRY
};

} // namespace

extern "C" QUELLIX_EXPORT const GioModuleApi* quellix_gio_module() { return &api; }
