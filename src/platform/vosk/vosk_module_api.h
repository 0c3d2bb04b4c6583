#pragma once

#include "kit/export.h"

#include <QUrl>

QUELLIX_EXPORT_BEGIN

class SpeechRecognizer;

// The table the recognition module hands to the platform library. Both sides
// are built together, so the layout only has to agree within one build.
struct VoskModuleApi {
    int version;
    /// A recogniser for one take after another on the engine's WebSocket at
    /// `engine` (already checked to be on this computer). Owned by the caller.
    SpeechRecognizer* (*create)(const QUrl& engine);
};

inline constexpr int voskModuleVersion = 1;
inline constexpr const char* voskModuleEntry = "quellix_vosk_module";

QUELLIX_EXPORT_END
