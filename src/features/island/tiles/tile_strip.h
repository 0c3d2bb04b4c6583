#pragma once

#include "kit/export.h"

#include "features/island/tiles/rules/tile_strip_rules.h"
#include "kit/tile_kind.h"

#include <QPointer>
#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class IslandIconButton;
class IslandModel;
class IslandPillButton;
class Prefs;
class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;
class TileFactory;

/// One tile page of the open island: its visible tiles side by side in a
/// row that scrolls sideways, with fades and arrows where more tiles hide,
/// a scroll line under the row, a hint card when the page has no tile, and
/// "Fertig" while tiles are arranged. It tells the island model whether the
/// row is at its leading or trailing end. Main thread only; it keeps only
/// its scroll state.
class TileStrip final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int scrollOffset READ scrollOffset WRITE setScrollOffset)
public:
    static constexpr int tileHeight = 128;
    static constexpr int spacing = 8;
    /// The soft part of an edge's fade; beyond it, to the edge, the fade is
    /// solid under the arrow, so no tile's text runs under an arrow.
    static constexpr int fadeWidth = 24;
    static constexpr int arrowInset = 4;
    static constexpr int arrowSize = 24;
    static constexpr int fadeReach = fadeWidth + arrowInset + arrowSize;

    TileStrip(TileCategory category, Prefs& prefs, IslandModel& model, const TileFactory& factory,
              QWidget* parent = nullptr);

    /// The kinds shown: the page's visible tiles that the factory builds.
    TileList tiles() const { return m_tiles; }
    /// The tile kept at the leading edge, once there is one.
    std::optional<TileKind> position() const { return m_position; }
    /// One arrow press: −1 left, +1 right.
    void page(int direction);

    TileStripRules::ScrollFacts facts() const;
    int scrollOffset() const;
    void setScrollOffset(int offset);

    QScrollArea* scrollArea() const { return m_scroll; }
    IslandIconButton* arrow(int direction) const { return direction < 0 ? m_left : m_right; }
    QWidget* fade(int direction) const { return direction < 0 ? m_leftFade : m_rightFade; }
    QWidget* scrollLine() const { return m_line; }
    IslandPillButton* doneButton() const { return m_done; }
    /// The hint card, while the page has no tile.
    QWidget* hintCard() const { return m_hint; }

    /// As wide as the open island's content column.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshEdges();
    void place();
    QList<double> tileStarts() const;

    TileCategory m_category;
    Prefs& m_prefs;
    IslandModel& m_model;
    const TileFactory& m_factory;
    TileList m_tiles;
    QList<QWidget*> m_tileWidgets;
    std::optional<TileKind> m_position;
    QPointer<QVariantAnimation> m_paging;

    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QWidget* m_hint = nullptr;
    QWidget* m_line;
    QWidget* m_leftFade;
    QWidget* m_rightFade;
    IslandIconButton* m_left;
    IslandIconButton* m_right;
    IslandPillButton* m_done;
};

QUELLIX_EXPORT_END
