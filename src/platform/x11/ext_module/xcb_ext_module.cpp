#include "platform/x11/xcb_ext_api.h"

namespace {

const XcbExtApi api = {
    xcbExtModuleVersion, &xcb_composite_id, &xcb_dpms_id, &xcb_res_id, &xcb_input_id, &xcb_test_id,
    QUELLIX_XCB_EXT_FUNCTIONS(QUELLIX_TABLE_ENTRY)
};

} // namespace

extern "C" QUELLIX_EXPORT const XcbExtApi* quellix_xcbext_module() { return &api; }
