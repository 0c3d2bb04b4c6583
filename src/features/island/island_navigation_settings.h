#pragma once

#include "kit/export.h"

#include "kit/island_navigation.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QCheckBox;
class QToolButton;
class QVBoxLayout;

/// The settings section in which the user arranges the island's pages: tab
/// position and labels, date and settings button in the band, and per page
/// whether it is shown, its name and its place; plus a reset with one undo.
/// Every change is stored at once in Prefs.islandNavigation. Main thread only.
class IslandNavigationSettings final : public QWidget {
    Q_OBJECT
public:
    explicit IslandNavigationSettings(Prefs& prefs, QWidget* parent = nullptr);

    /// All nine page identifiers in the user's order.
    static QStringList pages(const IslandNavigation& nav);
    /// The record after moving a page by offset places; unchanged when the
    /// page is unknown or the move would leave the list.
    static IslandNavigation moved(const IslandNavigation& nav, const QString& page, int offset);

    void move(const QString& page, int offset);
    void reset();
    void undoReset();
    bool canUndo() const { return m_beforeReset.has_value(); }

private:
    IslandNavigation current() const;
    void store(const IslandNavigation& nav);
    /// Stores the current record after `edit`.
    void change(const std::function<void(IslandNavigation&)>& edit);
    void rebuildRows();
    /// Tab position and labels, date and settings button in the band.
    void rebuildControls(const IslandNavigation& nav);
    QCheckBox* bandSwitch(const QString& text, const IslandNavigation& nav, bool IslandNavigation::*shows);
    void clearRows();
    /// A page's row: shown, its name, and the buttons that move it.
    QWidget* pageRow(const IslandNavigation& nav, const QString& id, bool canRaise, bool canLower);
    QToolButton* moveButton(QWidget* row, const QString& id, int offset, const QString& tip, bool enabled);

    Prefs& m_prefs;
    std::optional<IslandNavigation> m_beforeReset;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_undo = nullptr;
    QWidget* m_controls = nullptr;
};

QUELLIX_EXPORT_END
