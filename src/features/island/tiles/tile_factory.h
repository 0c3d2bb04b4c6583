#pragma once

#include "kit/export.h"

#include "kit/tile_kind.h"

#include <QHash>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// Turns a tile kind into its tile view. Only the kinds whose feature is
/// built have a maker; a strip leaves the others out rather than showing an
/// empty card. Main thread only.
class TileFactory {
public:
    /// Builds one tile (a card of its own width, 128 points high).
    using Maker = std::function<QWidget*(QWidget* parent)>;

    /// The program's tiles, each on the shared objects it shows.
    static const TileFactory& standard();

    void add(TileKind kind, Maker maker) { m_makers.insert(kind, std::move(maker)); }
    bool builds(TileKind kind) const { return m_makers.contains(kind); }
    /// The tile's view; nullptr for a kind without a maker.
    QWidget* view(TileKind kind, QWidget* parent = nullptr) const;
    /// The kinds of the list that can be built, in list order.
    TileList buildable(const TileList& kinds) const;

private:
    QHash<TileKind, Maker> m_makers;
};

QUELLIX_EXPORT_END
