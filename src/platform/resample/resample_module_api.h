#pragma once

#include "kit/export.h"

#include <QtGlobal>

QUELLIX_EXPORT_BEGIN

// The table the resampling module hands to the platform library. Both sides
// are built together, so the layout only has to agree within one build.
struct ResampleModuleApi {
    int version;
    /// A converter of interleaved signed 16-bit frames between two rates;
    /// nullptr when the library refuses the pair.
    void* (*create)(double inRate, double outRate, unsigned channels);
    /// Converts `inFrames` frames into at most `outCapacity` frames at `out`
    /// and returns how many were written, or -1 on an error. Never waits for
    /// more input: what the filter holds back comes with later calls.
    qint64 (*process)(void* converter, const qint16* in, qint64 inFrames, qint16* out, qint64 outCapacity);
    void (*destroy)(void* converter);
};

inline constexpr int resampleModuleVersion = 1;
inline constexpr const char* resampleModuleEntry = "quellix_resample_module";

QUELLIX_EXPORT_END
