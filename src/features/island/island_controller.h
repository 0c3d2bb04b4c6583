#pragma once

#include "kit/export.h"

#include "features/island/island_controls.h"
#include "features/island/island_machine.h"
#include "features/island/island_model.h"
#include "features/island/island_parts.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>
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
/// program to open and close the island. It is the machine's host on the
/// platform layer and the controls of the island's views. Main thread only.
class IslandController final : public QObject, private IslandHost, public IslandControls {
    Q_OBJECT
public:
    /// The program's island, on the parts the composition root joins
    /// (defined in src/app/).
    static IslandController& shared();
    /// The parts outlive the controller.
    explicit IslandController(IslandParts& parts);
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

    IslandParts& parts() const { return m_parts; }
    IslandMachine& machine() { return *m_machine; }
    /// Opens or closes the island for a press on a control elsewhere (the
    /// tray icon). The island's own watch of the pointer sees that press as
    /// well, before or after, and the press acts once: one that closed the
    /// island there leaves it closed, and the watch passes over one this
    /// handled. `pressTime`: the window system's time of the press, which
    /// tells it apart however busy the program is; 0 where unknown, then a
    /// press that closed the island in the last half second counts as it.
    void toggleByPress(quint32 pressTime);
    IslandModel& model() { return m_machine->model(); }
    /// The panel while the island runs.
    IslandPanel* panel() const { return m_panel; }
    /// Replaces the open island's content (the root view of the island);
    /// while the island is stopped the content waits for the next start.
    /// The caller keeps the content: deleting it leaves the island empty.
    void setContent(QWidget* content);
    /// The content waiting for the next start (none once deleted), or the
    /// one the running panel shows (its own first content while none was set).
    QWidget* content() const;

    IslandWingFlags wingFlags() const override;
    WingRules::State wingState() const override;
    void closeIsland() override;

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
    // The steps of start().
    /// Makes the panel window with the content waiting for it.
    void makePanel();
    /// Shapes and maps the panel.
    void mapPanel();
    /// The pointer's moves, presses and arrow keys go to the machine.
    void followPointer();
    /// The window's shape, keyboard and catcher follow the model and drags.
    void followModel();
    /// The layout follows the screens.
    void followScreens();
    /// Once a session: what the island cannot do in this one.
    void tellWhatThisSessionLacks();

    /// While files are dragged over the island, the panel holds the keyboard
    /// where the window system hands a drop only to a window that has it;
    /// given back when the drag ends.
    void holdKeyboardForDrop(bool dragging);
    /// A press on a widget of the panel: one into a field gives the panel the
    /// keyboard.
    void fieldPressed(QWidget* pressed);

    // The host: the pointer in the island's y-up space, the screens, the
    // panel window, the scrim and the island's settings.
    QPointF pointer() const override;
    bool buttonHeld() const override;
    QList<IslandScreen> screens() const override;
    int mainScreen() const override;
    bool menuIsOpen() const override;
    bool ownPopupOpen() const override;
    void placePanel(const QRectF& frame) override;
    void setInputRegion(const QRectF& region) override;
    void giveKeyboard() override;
    void resignKeyboard() override;
    bool panelIsKey() const override;
    bool textFieldFocused() const override;
    double toastTextWidth(const QString& text) const override;
    double toastTextHeight(const QString& text, double width) const override;
    QDateTime now() const override;
    void showScrim(const QRectF& screenFrame) override;
    void hideScrim() override;
    bool openOnHover() const override;
    bool meetingCountdownOn() const override;

    void applyShape();
    void showCatcher();
    void hideCatcher();
    void shapeCatcher();
    void takeCatcherBackdrop();
    YFlip flip() const;

    IslandParts& m_parts;
    std::unique_ptr<SystemIslandClock> m_clock;
    std::unique_ptr<IslandWindowSystem> m_windows;
    std::unique_ptr<PointerWatch> m_pointer;
    std::unique_ptr<DragWatch> m_drag;
    std::unique_ptr<IslandMachine> m_machine;
    IslandPanel* m_panel = nullptr;
    QPointer<IslandRoot> m_root;
    IslandDropCatcher* m_catcher = nullptr;
    /// Without a compositor: where the island was drawn (root pixels) when
    /// the catcher took its picture of the screen, which is stale there.
    QRegion m_catcherStale;
    /// Where the island is drawn now (root pixels).
    QRegion m_drawnOnScreen;
    /// Takes the catcher's picture again once the island has settled.
    QTimer m_catcherRefresh;
    /// And now and then while it keeps changing.
    QTimer m_catcherDeadline;
    /// The content waiting for the next start, parentless meanwhile: a
    /// guard, since whoever made it may delete it while the island is stopped.
    QPointer<QWidget> m_pendingContent;
    QList<QMetaObject::Connection> m_connections;
    /// The window system's times of the press that last closed the island
    /// through the watch, and of the one a control elsewhere toggled it with.
    quint32 m_closedByPressTime = 0;
    quint32 m_toggledByPressTime = 0;
    bool m_noticeShown = false;
    bool m_dragNoticeShown = false;
    /// The keyboard was taken for a drop (see holdKeyboardForDrop).
    bool m_keyboardForDrop = false;
};

QUELLIX_EXPORT_END
