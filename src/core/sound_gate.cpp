#include "core/sound_gate.h"

#include <atomic>

namespace {
std::atomic<bool> quietNow{false};
}

void SoundGate::setQuiet(bool quiet) { quietNow.store(quiet, std::memory_order_relaxed); }

bool SoundGate::quiet() { return quietNow.load(std::memory_order_relaxed); }
