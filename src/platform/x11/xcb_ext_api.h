#pragma once

#include "kit/export.h"
#include "kit/function_table.h"

#include <xcb/composite.h>
#include <xcb/dpms.h>
#include <xcb/res.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

QUELLIX_EXPORT_BEGIN

// The functions of the X extensions' client libraries that the platform
// library calls (Composite, DPMS, EWMH, X-Resource, XInput 2, XTEST),
// handed out by the X extensions module (libquellix_xcbext.so), so that
// those libraries are mapped on first use, not at start. Both sides are
// built together, so the layout only has to agree within one build.
#define QUELLIX_XCB_EXT_FUNCTIONS(X)                                                                                  \
    X(xcb_composite_query_version)                                                                                    \
    X(xcb_composite_query_version_reply)                                                                              \
    X(xcb_composite_redirect_subwindows)                                                                              \
    X(xcb_composite_unredirect_subwindows)                                                                            \
    X(xcb_composite_name_window_pixmap_checked)                                                                       \
    X(xcb_dpms_capable)                                                                                               \
    X(xcb_dpms_capable_reply)                                                                                         \
    X(xcb_dpms_enable_checked)                                                                                        \
    X(xcb_dpms_force_level_checked)                                                                                   \
    X(xcb_ewmh_init_atoms)                                                                                            \
    X(xcb_ewmh_init_atoms_replies)                                                                                    \
    X(xcb_ewmh_request_change_active_window)                                                                          \
    X(xcb_ewmh_request_change_wm_state)                                                                               \
    X(xcb_ewmh_request_close_window)                                                                                  \
    X(xcb_ewmh_request_moveresize_window)                                                                             \
    X(xcb_res_query_client_ids)                                                                                       \
    X(xcb_res_query_client_ids_reply)                                                                                 \
    X(xcb_res_query_client_ids_ids_iterator)                                                                          \
    X(xcb_res_client_id_value_next)                                                                                   \
    X(xcb_res_client_id_value_value)                                                                                  \
    X(xcb_res_client_id_value_value_length)                                                                           \
    X(xcb_input_xi_query_version)                                                                                     \
    X(xcb_input_xi_query_version_reply)                                                                               \
    X(xcb_input_xi_select_events)                                                                                     \
    X(xcb_input_xi_query_device)                                                                                      \
    X(xcb_input_xi_query_device_reply)                                                                                \
    X(xcb_input_xi_query_device_infos_iterator)                                                                       \
    X(xcb_input_xi_device_info_next)                                                                                  \
    X(xcb_input_xi_device_info_name)                                                                                  \
    X(xcb_input_xi_device_info_name_length)                                                                           \
    X(xcb_input_xi_change_property_checked)                                                                           \
    X(xcb_input_xi_get_property)                                                                                      \
    X(xcb_input_xi_get_property_reply)                                                                                \
    X(xcb_input_xi_get_property_items)                                                                                \
    X(xcb_test_fake_input)

struct XcbExtApi {
    int version;
    /// The extensions' ids, for xcb_get_extension_data.
    xcb_extension_t* composite;
    xcb_extension_t* dpms;
    xcb_extension_t* res;
    xcb_extension_t* input;
    xcb_extension_t* test;
    QUELLIX_XCB_EXT_FUNCTIONS(QUELLIX_TABLE_MEMBER)
};

inline constexpr int xcbExtModuleVersion = 1;
inline constexpr const char* xcbExtModuleEntry = "quellix_xcbext_module";

QUELLIX_EXPORT_END
