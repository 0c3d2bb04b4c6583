#pragma once

#include "kit/export.h"

#include <QtGlobal>

QUELLIX_EXPORT_BEGIN

// The table the PipeWire module hands to the platform library. Both sides
// are built together, so the layout only has to agree within one build.

/// The pixel layouts a stream may be negotiated in, bytes in memory order.
enum class PipeWirePixels : int { bgrx, bgra, rgbx, rgba };

/// One buffer of the stream, valid only during the call.
struct PipeWireFrame {
    const unsigned char* pixels;
    int stride;
    int width;
    int height;
    PipeWirePixels layout;
};

/// Where a stream reports; both are called on the stream's own thread, never
/// after close() has returned.
struct PipeWireFrameSink {
    void* context;
    void (*frame)(void* context, const PipeWireFrame* frame);
    /// The stream ended by itself; `reason` is a German sentence (UTF-8).
    void (*ended)(void* context, const char* reason);
};

struct PipeWireModuleApi {
    int version;
    /// Connects to the PipeWire remote `fd` (taken over, also on failure) and
    /// consumes video node `node` on a loop thread of its own; nullptr with a
    /// German reason in `error` when it cannot begin.
    void* (*open)(int fd, quint32 node, PipeWireFrameSink sink, char* error, int errorSize);
    /// Ends the stream and joins its thread.
    void (*close)(void* stream);
};

inline constexpr int pipeWireModuleVersion = 1;
inline constexpr const char* pipeWireModuleEntry = "quellix_pipewire_module";

QUELLIX_EXPORT_END
