#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// While what the computer plays is being recorded (a meeting written down,
/// a screen recording with the computer's sound), the program's own sounds
/// (cries, spoken answers, alerts, key clicks) stay silent. Any thread.
namespace SoundGate {

void setQuiet(bool quiet);
bool quiet();

/// Keeps the program quiet for as long as it lives, independent of
/// setQuiet() and of other holders.
class Hush final {
public:
    Hush();
    ~Hush();
    Hush(const Hush&) = delete;
    Hush& operator=(const Hush&) = delete;
};

} // namespace SoundGate

QUELLIX_EXPORT_END
