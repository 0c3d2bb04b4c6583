// The recorded typing sounds are WAV files in the program's folder, which a
// package or the user can replace with anything.
#include "features/input/rules/key_recording.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto samples = KeyRecording::readWav(bytes);
    if (!samples)
        return 0;
    // Never more frames than the file has bytes, every one a playable value.
    if (samples->isEmpty() || samples->size() > bytes.size() / 2)
        __builtin_trap();
    for (float v : *samples) {
        if (!std::isfinite(v) || v < -1 || v > 1)
            __builtin_trap();
    }
    const QVector<float> up = KeyRecording::resampled(*samples, KeyRecording::sampleRate, 48000);
    if (up.isEmpty() || up.size() > samples->size() * 2)
        __builtin_trap();
    return 0;
}
