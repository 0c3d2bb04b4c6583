#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class IslandRoot;

/// Where the island meets the features: the program's implementation of
/// every island part, made once and kept for the program's life, and the
/// island's root view built on them. Main thread only.
namespace IslandWiring {

/// The parts of the program's island.
IslandParts& parts();

/// The island's root view as the product builds it (the caller owns it).
IslandRoot* makeRoot();

/// The assistant, its two voice inputs and the downloads, which the
/// island's first picture does without (making them looks for their
/// programs along PATH and opens the key watch): made now unless someone
/// already asked for them, and followed by the island from now on.
void followLateParts();

} // namespace IslandWiring

QUELLIX_EXPORT_END
