#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// The shelf as a small floating window at the pointer: files can be parked
/// and dragged out again without opening the island. Main thread only.
class ShelfPalette final : public QObject {
    Q_OBJECT
public:
    static ShelfPalette& shared();

    /// The shelf of parked files; filled by whoever owns it. While empty the
    /// palette shows an empty shelf and drops go nowhere.
    struct Shelf {
        std::function<QList<QUrl>()> files;
        /// Appends the urls not yet on the shelf, in order.
        std::function<void(const QList<QUrl>&)> add;
        /// Drops files that no longer exist.
        std::function<void()> prune;
        /// Observers of the shelf call this when its files change.
    };
    Shelf shelf;
    /// The shelf's files changed: the palette redraws.
    void shelfChanged();

    /// Shows the palette at the pointer when hidden (only while the island
    /// module is on), hides it when shown.
    void toggle();
    /// Hides the palette and forgets its window (the "Schliessen" button,
    /// and the island module switched off).
    void hide();
    QWidget* panel() const { return m_panel; }

    /// The window's bottom-left corner (y-up points) for a pointer and the
    /// visible frame of its screen: 16 left of and 16 above the pointer,
    /// pushed back inside the frame.
    static QPointF origin(const QPointF& pointer, const QRectF& visibleFrame);
    static constexpr double width = 280;
    static constexpr double height = 220;

Q_SIGNALS:
    void filesChanged();

private:
    ShelfPalette() = default;
    QWidget* m_panel = nullptr;
};

QUELLIX_EXPORT_END
