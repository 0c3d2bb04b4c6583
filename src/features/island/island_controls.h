#pragma once

#include "kit/export.h"

#include "features/island/rules/wing_rules.h"

QUELLIX_EXPORT_BEGIN

/// The wing predicates of the island controller the closed outline depends on.
struct IslandWingFlags {
    bool urgent = false;
    bool activity = false;
    bool quiet = false;
    bool ring = false;
};

/// What the island's views ask of the controller that runs the island.
/// Main thread only.
class IslandControls {
public:
    virtual ~IslandControls() = default;
    /// The closed island's wing predicates.
    virtual IslandWingFlags wingFlags() const = 0;
    /// What the wings choose from, as the parts tell it now.
    virtual WingRules::State wingState() const = 0;
    /// Closes the island (Escape).
    virtual void closeIsland() = 0;
};

QUELLIX_EXPORT_END
