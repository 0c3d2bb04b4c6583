#pragma once

#include "kit/export.h"

#include "features/island/island_machine.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPainterPath>
#include <QUrl>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QMimeData;

/// The island's window: a frameless, translucent panel hanging from the top
/// centre of its screen. It draws the closed pill or the open island and
/// hosts the open content in its content slot. Open, opening and closing it
/// is as large as the island's frame; at rest while closed it is only as
/// high as what the closed island draws, so the window and its backing
/// store stay small. Main thread only.
class IslandPanel final : public QWidget {
    Q_OBJECT
public:
    /// Whether the panel shows its default content (tabs and notices) until
    /// a content is set; one that gets its content at once needs none.
    enum class Placeholder { shown, none };
    explicit IslandPanel(IslandMachine& machine, Placeholder placeholder = Placeholder::shown, QWidget* parent = nullptr);

    /// How far down a content draws (its own coordinates): everything it
    /// shows now or is heading for, and whether it has come to rest.
    struct Reach {
        QRect bounds;
        bool resting = true;
    };

    /// The island's content; the panel owns it. Replaces the default content
    /// (tabs and notices). With an outline the content fills the panel, open
    /// and closed, and draws the island itself; its outline (in its own
    /// coordinates) is then the drawn island, and outlineChanged() is to be
    /// called whenever it moves. reach tells what the content draws beyond
    /// its outline and whether its outline still travels; without it the
    /// outline alone counts, always at rest.
    void setContent(QWidget* content, std::function<QPainterPath()> outline = {}, std::function<Reach()> reach = {});
    QWidget* content() const { return m_content; }
    /// Gives the content back without a parent, for the next panel; the
    /// panel is then empty.
    QWidget* takeContent();

    /// Places the panel in its frame (Qt's global coordinates, the full
    /// open size); its height then follows what the island draws.
    void place(const QRect& frame);

    /// The drawn island in panel coordinates.
    QPainterPath shape() const;

public Q_SLOTS:
    /// The content's outline changed.
    void outlineChanged();

Q_SIGNALS:
    /// The drawn island changed its shape: the window's shape follows.
    void shapeChanged();

public:
    /// A y-up rectangle in panel coordinates.
    QRectF local(const QRectF& up) const;

Q_SIGNALS:
    /// Files dropped on the open island (as copy or link).
    void filesDropped(const QList<QUrl>& urls);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void placeContent();
    /// The window's height for what the island draws now.
    int wantedHeight() const;
    /// Resizes the window to wantedHeight().
    void fit();
    IslandMachine& m_machine;
    QWidget* m_content = nullptr;
    std::function<QPainterPath()> m_outline;
    std::function<Reach()> m_reach;
    QRect m_frame;
    bool m_fitting = false;
    QElapsedTimer m_scrollClock;
};

/// The small drop target put over the notch while another application drags
/// something: it learns what is dragged and lets the island open for files.
class IslandDropCatcher final : public QWidget {
    Q_OBJECT
public:
    explicit IslandDropCatcher(QWidget* parent = nullptr);
    /// What to paint where the window system cannot blend (no compositor):
    /// the screen below it; none paints it see-through.
    void setBackdrop(const QPixmap& below);

Q_SIGNALS:
    /// allFiles: every dragged item is a local file.
    void entered(bool allFiles);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_below;
};

class QDropEvent;

namespace IslandDrop {
/// The urls of a drag when every one is a local file; empty otherwise.
QList<QUrl> localFiles(const QMimeData* data);
/// The action to take for a drop: copy, else link, never move (a move makes
/// the source delete its original). Qt::IgnoreAction when neither is offered.
Qt::DropAction safeAction(Qt::DropActions possible, Qt::DropAction proposed);
/// Accepts the drag or drop with its safe action, or ignores it when there is
/// none or when `acceptable` is false. True when accepted.
bool acceptSafely(QDropEvent* event, bool acceptable = true);
} // namespace IslandDrop

QUELLIX_EXPORT_END
