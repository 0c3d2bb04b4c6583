#pragma once

#include "kit/export.h"

#include "features/island/island_machine.h"
#include "features/island/island_model.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DragWatch;
class IslandDropCatcher;
class IslandPanel;
class IslandRoot;
class IslandWindowSystem;
class PointerWatch;
class SystemIslandClock;

/// Owns the island's panel and runs it: the one way for the rest of the
/// program to open and close the island. Main thread only.
class IslandController final : public QObject {
    Q_OBJECT
public:
    static IslandController& shared();
    ~IslandController() override;

    /// Builds and shows the island; a second call does nothing.
    void start();
    /// Takes the island down; safe when it does not run.
    void stop();
    /// page: none keeps the current page; sticky keeps the island open until
    /// released; keyboard gives the panel the keyboard.
    void open(std::optional<IslandModel::Page> page, bool sticky, bool keyboard);
    void close();
    /// Ends stickiness once nothing holds the island open, and closes it
    /// unless the pointer is over it.
    void releaseStickyIfIdle();

    /// What the island asks of the rest of the program; the coordinator fills
    /// these before start().
    IslandHooks& hooks() { return m_machine->hooks(); }
    IslandMachine& machine() { return *m_machine; }
    IslandModel& model() { return m_machine->model(); }
    /// The panel while the island runs.
    IslandPanel* panel() const { return m_panel; }
    /// Replaces the open island's content (the root view of the island).
    void setContent(QWidget* content);

    bool hasUrgentWings() const { return m_machine->hasUrgentWings(); }
    bool hasActivityWings() const { return m_machine->hasActivityWings(); }
    bool hasQuietWings() const { return m_machine->hasQuietWings(); }
    bool hasRing() const { return m_machine->hasRing(); }
    std::optional<IslandModel::Page> wingPage() const { return m_machine->wingPage(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    /// Files dropped on the open island, for the drop zones.
    void filesDropped(const QList<QUrl>& urls);

private:
    IslandController();
    IslandHost makeHost();
    /// The pointer in the island's y-up space.
    QPointF pointer() const;
    void applyShape();
    void showCatcher();
    void hideCatcher();
    YFlip flip() const;

    std::unique_ptr<SystemIslandClock> m_clock;
    std::unique_ptr<IslandWindowSystem> m_windows;
    std::unique_ptr<PointerWatch> m_pointer;
    std::unique_ptr<DragWatch> m_drag;
    std::unique_ptr<IslandMachine> m_machine;
    IslandPanel* m_panel = nullptr;
    QPointer<IslandRoot> m_root;
    IslandDropCatcher* m_catcher = nullptr;
    QWidget* m_pendingContent = nullptr;
    QList<QMetaObject::Connection> m_connections;
    bool m_noticeShown = false;
};

QUELLIX_EXPORT_END
