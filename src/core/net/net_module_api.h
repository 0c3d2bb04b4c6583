#pragma once

#include "kit/export.h"

#include "core/http.h"

QUELLIX_EXPORT_BEGIN

// The table the network module hands to the core library. Both sides are
// built together, so the layout only has to agree within one build.
struct NetModuleApi {
    int version;
    /// Starts `request` on the calling thread; the transfer object lives on
    /// that thread and deletes itself when done or aborted.
    QObject* (*send)(const Http::Request& request, QObject* context, Http::Done done);
    /// Ends a transfer without calling its `done`.
    void (*abort)(QObject* transfer);
};

inline constexpr int netModuleVersion = 1;
inline constexpr const char* netModuleEntry = "quellix_net_module";

QUELLIX_EXPORT_END
