#pragma once

#include "kit/export.h"

#include "features/capture/screenshot_shelf.h"
#include "ui/surface_frame.h"

QUELLIX_EXPORT_BEGIN

class IslandPillButton;
class QLabel;

/// The island's card for the screenshot on the shelf: its picture, title and
/// file name, and the shelf's actions. Keeps no state of its own.
class ScreenshotCard final : public SurfaceFrame {
    Q_OBJECT
public:
    explicit ScreenshotCard(ScreenshotShelf& shelf, QWidget* parent = nullptr);

    IslandPillButton* button(const QString& title) const;
    /// The card's title for what became of the program's copy.
    static QString titleFor(ScreenshotShelf::Copy copy);

private:
    void refresh();

    ScreenshotShelf& m_shelf;
    QLabel* m_picture = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_name = nullptr;
    QList<IslandPillButton*> m_buttons;
};

QUELLIX_EXPORT_END
