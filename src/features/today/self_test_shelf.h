#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

// The shelf's self-test check (the driver lists it with the tiles).
namespace SelfTest {
void airdrop();
} // namespace SelfTest

QUELLIX_EXPORT_END
