#pragma once

#include "features/island/island_feeds.h"
#include "features/island/island_model.h"
#include "features/island/rules/island_content.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AgentStore;
class ClosedWings;
class MascotSlot;
class Prefs;
class QLabel;
class QShortcut;
class QVBoxLayout;

/// The wing predicates of the island controller the outline depends on.
struct IslandWingFlags {
    bool urgent = false;
    bool activity = false;
    bool quiet = false;
    bool ring = false;
};

/// The view the island panel hosts: the island body at the top centre,
/// closed around the notch or open with the band and one content column
/// that shows, by precedence, the drop zones, a waiting agent request, a due
/// reminder, the screenshot card, the assistant, the conversion panel or the
/// current page, and below it the toast line. It reports the open size to
/// the model and closes the island on Escape unless a request waits.
/// Main thread only; it owns no feature data.
class IslandRoot final : public QWidget {
    Q_OBJECT
public:
    IslandRoot(AgentStore& agent, IslandModel& model, Prefs& prefs, IslandFeeds feeds = {}, QWidget* parent = nullptr);

    /// The controller's wing predicates (closed outline); all false when unset.
    std::function<IslandWingFlags()> wingFlags;
    /// Closes the island (Escape).
    std::function<void()> closeIsland;

    IslandFeeds& feeds() { return m_feeds; }
    bool showsPages() const;
    IslandContent::Main mainContent() const { return m_main; }
    /// The widget in the content column's main slot.
    QWidget* mainWidget() const { return m_mainWidget; }
    /// The island body (open or closed).
    QWidget* body() const { return m_body; }
    ClosedWings* wings() const { return m_wings; }

public Q_SLOTS:
    /// Re-reads every observed value; the coordinator calls it when a feed
    /// changes.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMascots();
    IslandContent::Inputs inputs() const;
    QString mainKey(IslandContent::Main main) const;
    QWidget* buildMain(IslandContent::Main main);
    QWidget* buildPage();
    void rebuildBand();
    void refreshToastLine();
    void reportSize();

    AgentStore& m_agent;
    IslandModel& m_model;
    Prefs& m_prefs;
    IslandFeeds m_feeds;
    IslandContent::Main m_main = IslandContent::Main::page;
    QString m_mainKey;

    QWidget* m_body = nullptr;
    ClosedWings* m_wings = nullptr;
    MascotSlot* m_peeking = nullptr;
    MascotSlot* m_hanging = nullptr;
    QWidget* m_band = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QPointer<QWidget> m_mainWidget;
    QPointer<QWidget> m_tabs;
    QWidget* m_toastLine = nullptr;
    QShortcut* m_escape = nullptr;
    QList<QShortcut*> m_pageKeys;
};
