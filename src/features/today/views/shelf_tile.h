#pragma once

#include "kit/export.h"

#include <QUrl>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class IslandModel;
class QHBoxLayout;
class QLabel;
class Shelf;
class TileTextButton;

/// The island's shelf tile: files dropped here are parked (as references:
/// a drop is a copy or a link, never a move), shown as icons with names,
/// dragged out again, sent to a phone, shown in the file manager, opened or
/// taken off. "Am Zeiger" shows the same shelf beside the pointer. Main
/// thread only.
class ShelfTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    struct Actions {
        std::function<void()> togglePalette;
        std::function<void(const QList<QUrl>&)> showInFileManager;
        std::function<void(const QUrl&)> open;
        /// Asks whether a paired phone is reachable; the answer may come later.
        std::function<void(QObject* context, std::function<void(bool)>)> airDropReachable;
        std::function<void(const QList<QUrl>&, QObject* context, std::function<void(bool)>)> airDrop;
    };

    ShelfTile(Shelf& shelf, IslandModel& model, Actions actions, QWidget* parent = nullptr);

    bool targeted() const { return m_targeted; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void setTargeted(bool on);
    QWidget* item(const QUrl& url);

    Shelf& m_shelf;
    IslandModel& m_model;
    Actions m_actions;
    bool m_targeted = false;
    bool m_reachable = false;
    TileTextButton* m_airDrop;
    TileTextButton* m_clear;
    QWidget* m_row;
    QHBoxLayout* m_items;
    QLabel* m_hint;
    QWidget* m_border = nullptr;
};

QUELLIX_EXPORT_END
