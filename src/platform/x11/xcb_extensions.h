#pragma once

#include "kit/export.h"

#include "platform/x11/xcb_ext_api.h"

QUELLIX_EXPORT_BEGIN

/// The X extensions' functions, from their module (opened on the first
/// call, from any thread): nullptr where the module is missing, said once
/// in the log. A feature without them works as on a server without the
/// extensions.
namespace XcbExtensions {
const XcbExtApi* get();
} // namespace XcbExtensions

QUELLIX_EXPORT_END
