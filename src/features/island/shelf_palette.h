#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUrl>


QUELLIX_EXPORT_BEGIN

class QWidget;

/// The shelf as a small floating window at the pointer: files can be parked
/// and dragged out again without opening the island. Main thread only.
class ShelfPalette final : public QObject {
    Q_OBJECT
public:
    /// The program's palette on the program's shelf (src/app/).
    static ShelfPalette& shared();
    /// The shelf outlives the palette.
    explicit ShelfPalette(IslandShelf& shelf);

    IslandShelf& shelf() const { return m_shelf; }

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
    /// The shelf's files changed: the palette redraws.
    void filesChanged();

private:
    IslandShelf& m_shelf;
    QWidget* m_panel = nullptr;
};

QUELLIX_EXPORT_END
