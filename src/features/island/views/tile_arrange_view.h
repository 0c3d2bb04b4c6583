#pragma once

#include "kit/export.h"

#include "kit/tile_kind.h"

#include <QPointer>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class IslandIconButton;
class IslandModel;
class Prefs;
class QMenu;
class QMimeData;

/// Wraps one tile of a tile strip so the user can arrange it in place: in
/// arrange mode an overlay with the tile's name, left, width and right
/// buttons covers it and can be dragged onto another tile; the context menu
/// offers the same at all times, plus arrange mode and hiding the tile.
/// Every change goes straight into the settings. Main thread only.
class TileArrange final : public QWidget {
    Q_OBJECT
public:
    /// `shown` is the strip's list of visible tiles of its page.
    TileArrange(TileKind tile, TileList shown, Prefs& prefs, IslandModel& model, QWidget* content,
                QWidget* parent = nullptr);

    TileKind tile() const { return m_tile; }
    bool targeted() const { return m_targeted; }
    /// Moves the tile past its visible neighbour (−1 left, +1 right).
    void step(int delta);
    /// Handles dropped text; false when the drop is refused.
    bool drop(const QStringList& items);
    /// Removes the tile from the enabled tiles.
    void hideTile();
    /// The context menu as it would open now (the caller owns it).
    QMenu* makeMenu(QWidget* parent);
    QWidget* overlay() const { return m_overlay; }
    IslandIconButton* overlayButton(const QString& label) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    bool wide() const;

    TileKind m_tile;
    TileList m_shown;
    Prefs& m_prefs;
    IslandModel& m_model;
    QPointer<QWidget> m_content;
    QWidget* m_overlay = nullptr;
    bool m_targeted = false;
};

QUELLIX_EXPORT_END
