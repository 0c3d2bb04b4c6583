#include "features/island/island_parts.h"

TileList TileFactory::buildable(const TileList& kinds) const
{
    TileList out;
    for (TileKind kind : kinds) {
        if (builds(kind))
            out.append(kind);
    }
    return out;
}
