#pragma once

// The island tiles' self-test groups (the driver lists them).
namespace SelfTest {
void airdrop();
void shortcutsList();
} // namespace SelfTest
