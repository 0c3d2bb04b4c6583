#pragma once

#include "kit/export.h"
#include "kit/function_table.h"

#include <pulse/pulseaudio.h>

QUELLIX_EXPORT_BEGIN

// The libpulse functions the platform library calls, handed out by the
// PulseAudio module (libquellix_pulse.so) so that the client library and the
// dozen libraries it links are mapped on the first sound work, not at start.
// Only the types and constants come from libpulse's headers here; every call
// goes through the table (pulseLibrary(), pulse_library.h). Both sides are
// built together, so the layout only has to agree within one build.
#define QUELLIX_PULSE_FUNCTIONS(X)                                                                                    \
    X(pa_strerror)                                                                                                    \
    X(pa_usec_to_bytes)                                                                                               \
    X(pa_sw_volume_from_linear)                                                                                       \
    X(pa_threaded_mainloop_new)                                                                                       \
    X(pa_threaded_mainloop_start)                                                                                     \
    X(pa_threaded_mainloop_lock)                                                                                      \
    X(pa_threaded_mainloop_unlock)                                                                                    \
    X(pa_threaded_mainloop_get_api)                                                                                   \
    X(pa_proplist_new)                                                                                                \
    X(pa_proplist_free)                                                                                               \
    X(pa_proplist_sets)                                                                                               \
    X(pa_proplist_gets)                                                                                               \
    X(pa_operation_unref)                                                                                             \
    X(pa_operation_cancel)                                                                                            \
    X(pa_context_new_with_proplist)                                                                                   \
    X(pa_context_unref)                                                                                               \
    X(pa_context_connect)                                                                                             \
    X(pa_context_disconnect)                                                                                          \
    X(pa_context_errno)                                                                                               \
    X(pa_context_get_state)                                                                                           \
    X(pa_context_set_state_callback)                                                                                  \
    X(pa_context_set_subscribe_callback)                                                                              \
    X(pa_context_subscribe)                                                                                           \
    X(pa_context_get_server_info)                                                                                     \
    X(pa_context_get_sink_info_list)                                                                                  \
    X(pa_context_get_source_info_list)                                                                                \
    X(pa_context_get_sink_input_info_list)                                                                            \
    X(pa_context_set_sink_volume_by_name)                                                                             \
    X(pa_context_set_sink_mute_by_name)                                                                               \
    X(pa_context_set_source_volume_by_name)                                                                           \
    X(pa_context_set_source_mute_by_name)                                                                             \
    X(pa_context_set_sink_input_volume)                                                                               \
    X(pa_context_set_default_sink)                                                                                    \
    X(pa_context_set_default_source)                                                                                  \
    X(pa_context_move_sink_input_by_name)                                                                             \
    X(pa_stream_new)                                                                                                  \
    X(pa_stream_new_with_proplist)                                                                                    \
    X(pa_stream_unref)                                                                                                \
    X(pa_stream_get_state)                                                                                            \
    X(pa_stream_set_state_callback)                                                                                   \
    X(pa_stream_set_write_callback)                                                                                   \
    X(pa_stream_set_read_callback)                                                                                    \
    X(pa_stream_connect_playback)                                                                                     \
    X(pa_stream_connect_record)                                                                                       \
    X(pa_stream_disconnect)                                                                                           \
    X(pa_stream_begin_write)                                                                                          \
    X(pa_stream_write)                                                                                                \
    X(pa_stream_writable_size)                                                                                        \
    X(pa_stream_readable_size)                                                                                        \
    X(pa_stream_peek)                                                                                                 \
    X(pa_stream_drop)                                                                                                 \
    X(pa_stream_drain)                                                                                                \
    X(pa_stream_flush)                                                                                                \
    X(pa_stream_cork)                                                                                                 \
    X(pa_stream_get_latency)

QUELLIX_FUNCTION_TABLE(PulseModuleApi, QUELLIX_PULSE_FUNCTIONS)

inline constexpr int pulseModuleVersion = 1;
inline constexpr const char* pulseModuleEntry = "quellix_pulse_module";

QUELLIX_EXPORT_END
