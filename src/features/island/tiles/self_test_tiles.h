#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

// The island tiles' self-test groups (the driver lists them).
namespace SelfTest {
void shortcutsList();
} // namespace SelfTest

QUELLIX_EXPORT_END
