#pragma once

#include "kit/export.h"
#include "kit/function_table.h"

#include <QString>

// GIO's headers use "signals" as a plain name.
#ifndef G_DISABLE_CAST_CHECKS
#define G_DISABLE_CAST_CHECKS
#endif
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

QUELLIX_EXPORT_BEGIN

// The GIO and GObject functions the platform library calls (desktop entries
// and their monitor, GNOME's settings), handed out by the GIO module
// (libquellix_gio.so) so that libgio, libgobject and the libraries they link
// are mapped on first use, not at start. GLib itself is Qt's, always there:
// its functions (g_free, g_variant_*, the main context) stay plain calls.
// The type-cast macros of GObject call into libgobject, so the users build
// with G_DISABLE_CAST_CHECKS and test types through the table. Both sides
// are built together, so the layout only has to agree within one build.
#define QUELLIX_GIO_FUNCTIONS(X)                                                                                      \
    X(g_object_unref)                                                                                                 \
    X(g_signal_connect_data)                                                                                          \
    X(g_signal_handlers_disconnect_matched)                                                                           \
    X(g_type_check_instance_is_a)                                                                                     \
    X(g_desktop_app_info_get_type)                                                                                    \
    X(g_app_info_get_all)                                                                                             \
    X(g_app_info_get_id)                                                                                              \
    X(g_app_info_get_name)                                                                                            \
    X(g_app_info_get_executable)                                                                                      \
    X(g_app_info_should_show)                                                                                         \
    X(g_app_info_launch)                                                                                              \
    X(g_app_info_monitor_get)                                                                                         \
    X(g_app_launch_context_new)                                                                                       \
    X(g_desktop_app_info_new)                                                                                         \
    X(g_desktop_app_info_get_string)                                                                                  \
    X(g_desktop_app_info_get_boolean)                                                                                 \
    X(g_desktop_app_info_get_startup_wm_class)                                                                        \
    X(g_desktop_app_info_get_filename)                                                                                \
    X(g_settings_schema_source_get_default)                                                                           \
    X(g_settings_schema_source_lookup)                                                                                \
    X(g_settings_schema_has_key)                                                                                      \
    X(g_settings_schema_unref)                                                                                        \
    X(g_settings_new)                                                                                                 \
    X(g_settings_new_with_path)                                                                                       \
    X(g_settings_sync)                                                                                                \
    X(g_settings_reset)                                                                                               \
    X(g_settings_get_string)                                                                                          \
    X(g_settings_set_string)                                                                                          \
    X(g_settings_get_strv)                                                                                            \
    X(g_settings_set_strv)                                                                                            \
    X(g_settings_set_boolean)                                                                                         \
    X(g_settings_get_user_value)

QUELLIX_FUNCTION_TABLE(GioModuleApi, QUELLIX_GIO_FUNCTIONS)

inline constexpr int gioModuleVersion = 1;
inline constexpr const char* gioModuleEntry = "quellix_gio_module";

/// The table, opened on the first call; nullptr, with the reason in `why`,
/// when the module is missing or of another build. Safe from any thread.
const GioModuleApi* gioLibrary(QString* why = nullptr);

/// The opened table, for code that runs only once gioLibrary() answered.
inline const GioModuleApi& gio() { return *gioLibrary(); }

QUELLIX_EXPORT_END
