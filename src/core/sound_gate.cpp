#include "core/sound_gate.h"

#include <atomic>

namespace {
std::atomic<bool> quietNow{false};
std::atomic<int> hushes{0};
}

void SoundGate::setQuiet(bool quiet) { quietNow.store(quiet, std::memory_order_relaxed); }

bool SoundGate::quiet() { return quietNow.load(std::memory_order_relaxed) || hushes.load(std::memory_order_relaxed) > 0; }

SoundGate::Hush::Hush() { hushes.fetch_add(1, std::memory_order_relaxed); }

SoundGate::Hush::~Hush() { hushes.fetch_sub(1, std::memory_order_relaxed); }
