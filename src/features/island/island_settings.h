#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class IslandNavigationSettings;
class Prefs;
class QGroupBox;
class QListWidget;

/// The pane of the page "Insel": the navigation settings, how the island
/// behaves, which calendars feed it (once a calendar can be read), and which
/// tiles it shows in which order. Every control writes Prefs at once. Main
/// thread only.
class IslandSettings final : public QWidget {
    Q_OBJECT
public:
    /// The sections other features add to the pane; the pane owns them.
    struct Sections {
        /// Which calendars feed the island.
        QWidget* calendars;
        /// Where the weather is read.
        QWidget* weather;
    };
    IslandSettings(Prefs& prefs, Sections sections, QWidget* parent = nullptr);

    IslandNavigationSettings* navigation() const { return m_navigation; }
    /// The tile rows in the stored order; each item's data is the raw value.
    QListWidget* tiles() const { return m_tiles; }
    QWidget* calendarSection() const { return m_calendars; }

private:
    /// A switch per island behaviour.
    QGroupBox* buildBehaviourBox();
    /// The tile list in its group.
    QGroupBox* buildTilesBox();
    /// A checkable, draggable row per tile, in the stored order.
    void buildTileList();
    /// Switching a row stores the tiles shown; dragging one stores the order.
    void followTileList();
    void storeTileOrder();

    Prefs& m_prefs;
    IslandNavigationSettings* m_navigation = nullptr;
    QWidget* m_calendars = nullptr;
    QListWidget* m_tiles = nullptr;
};

QUELLIX_EXPORT_END
