#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class IslandPillButton;
class QLineEdit;
class QVBoxLayout;
class Prefs;

/// The row of screenshot and recording buttons above the files page.
class CaptureStrip final : public QWidget {
    Q_OBJECT
public:
    /// The capture part outlives the strip.
    explicit CaptureStrip(IslandCapture& capture, QWidget* parent = nullptr);
    /// Re-reads the recorder state and the bound shortcuts.
    void refresh();
    IslandPillButton* button(const QString& title) const;

private:
    IslandCapture& m_capture;
    QList<IslandPillButton*> m_modes;
    IslandPillButton* m_record;
};

/// The island page "files": the shelf beside a small clipboard card with a
/// search field and the first three matching items, and the capture strip
/// above them while the screenshot module is on. The rows follow the
/// clipboard history while the page shows. Main thread only.
class FilesPage final : public QWidget {
    Q_OBJECT
public:
    /// toast: shows the "Kopiert" confirmation on the island.
    /// The parts outlive the page.
    FilesPage(IslandParts& parts, Prefs& prefs,
              std::function<void(const QString& symbol, const QString& text)> toast, QWidget* parent = nullptr);
    /// Re-reads the clipboard rows, the capture strip and the modules.
    void refresh();
    QLineEdit* searchField() const { return m_query; }
    CaptureStrip* captureStrip() const { return m_strip; }
    /// The shelf tile; none where the tiles build no shelf.
    QWidget* shelf() const { return m_shelf; }

private:
    void refreshClips();

    IslandParts& m_parts;
    Prefs& m_prefs;
    std::function<void(const QString& symbol, const QString& text)> m_toast;
    CaptureStrip* m_strip;
    QWidget* m_shelf = nullptr;
    QLineEdit* m_query = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

QUELLIX_EXPORT_END
