#include "platform/freedesktop/gio_module_api.h"

QUELLIX_FUNCTION_MODULE(GioModuleApi, gioModuleVersion, quellix_gio_module, QUELLIX_GIO_FUNCTIONS)
