#pragma once

#include "kit/export.h"

#include "features/island/island_clock.h"
#include "features/island/island_model.h"
#include "features/island/island_parts.h"
#include "features/island/rules/island_geometry.h"
#include "features/island/rules/wing_rules.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One connected screen as the island sees it, in y-up points.
struct IslandScreen {
    QString name;
    QRectF frame;
    QRectF visibleFrame;
    /// Height of a camera notch; 0 on every screen Linux knows.
    double topInset = 0;
};

/// What the island needs from the window system and its own settings. The
/// controller implements it on the platform layer; tests on a fake world.
/// Main thread only.
class IslandHost {
public:
    virtual ~IslandHost() = default;
    /// Pointer position in y-up points and whether a button is held now.
    virtual QPointF pointer() const = 0;
    virtual bool buttonHeld() const = 0;
    /// Connected screens in their order, and the index of the main one.
    virtual QList<IslandScreen> screens() const = 0;
    virtual int mainScreen() const = 0;
    /// Whether a menu of any application is open right now (costly).
    virtual bool menuIsOpen() const = 0;
    /// A popup or menu of this program is up (the island's own popovers
    /// reach beyond its open rectangle); cheap.
    virtual bool ownPopupOpen() const = 0;
    /// Panel: frame (y-up), input region (y-up; empty passes everything
    /// through), keyboard focus.
    virtual void placePanel(const QRectF& frame) = 0;
    virtual void setInputRegion(const QRectF& region) = 0;
    virtual void giveKeyboard() = 0;
    virtual void resignKeyboard() = 0;
    virtual bool panelIsKey() const = 0;
    virtual bool textFieldFocused() const = 0;
    /// Width of a toast text on one line in the closed wings' font, and its
    /// height wrapped to `width`.
    virtual double toastTextWidth(const QString& text) const = 0;
    virtual double toastTextHeight(const QString& text, double width) const = 0;
    /// The current wall-clock time, for the meeting rule.
    virtual QDateTime now() const = 0;
    /// The dimming scrim around the open island on the given screen.
    virtual void showScrim(const QRectF& screenFrame) = 0;
    virtual void hideScrim() = 0;
    /// "island.hover": the island opens when the pointer rests on it.
    virtual bool openOnHover() const = 0;
    /// The countdown wing before a meeting is switched on.
    virtual bool meetingCountdownOn() const = 0;
};

namespace MeetingWatch {
/// A meeting starts within 5 minutes or started less than a minute ago.
bool isSoon(bool countdownOn, const std::optional<QDateTime>& start, const QDateTime& now);
}

/// The island's behaviour: opening, closing, hover, clicks, drags, swipes and
/// keys, the choice of screen and the closed island's wings. It owns no
/// window; the host places one. Main thread only.
class IslandMachine final : public QObject {
    Q_OBJECT
public:
    /// The host and the parts outlive the machine.
    IslandMachine(IslandModel& model, IslandClock& clock, IslandHost& host, IslandParts& parts,
                  QObject* parent = nullptr);
    ~IslandMachine() override;

    IslandModel& model() const { return m_model; }

    /// Lifecycle: the panel exists between start and stop.
    void start();
    void stop();
    bool running() const { return m_running; }

    void open(std::optional<IslandModel::Page> page, bool sticky, bool keyboard);
    void close();
    void releaseStickyIfIdle();
    /// Whether a press outside closed the open island in the last `ms`
    /// milliseconds; answered once per press. A control elsewhere that
    /// toggles the island (the tray icon) then was pressed while the island
    /// was open, even where the press reached the island first.
    bool takeClosedByPress(qint64 ms);

    // Screen and geometry.
    std::optional<IslandScreen> screen() const;
    void followMouse(const QPointF& p);
    void layout();
    void measureNotch(const IslandScreen& screen);
    QRectF notchRect() const;
    QRectF openRect() const;
    QRectF closedRect() const;
    /// The area that takes the pointer now (y-up); everything else passes
    /// clicks through to the windows below.
    QRectF inputRegion() const { return m_inputRegion; }
    void updateMouseThrough();
    QPointF mascotAnchor(bool open, double dx, double dy) const;

    // Wings.
    bool hasUrgentWings() const;
    bool hasActivityWings() const;
    bool hasQuietWings() const;
    bool hasRing() const;
    std::optional<IslandModel::Page> wingPage() const;
    /// What the wings choose from, as far as the parts tell: voice, meeting,
    /// conversion, music, focus and the quick timer.
    WingRules::State wingState() const;

    // Input.
    enum class Event { leftDown, leftUp, moved, leftDragged };
    /// global: the event went to another application's window.
    void handle(Event event, bool global);
    /// A file drag from another application reached the catcher window, or
    /// the pill itself; allFiles: the dragged items are local files only.
    enum class DragOver { catcher, pill };
    void fileDragArrived(bool allFiles, DragOver over = DragOver::catcher);
    /// A drag ended (dropped or cancelled) somewhere.
    void dragFinished();
    /// A drop on the island brought no file: the drop mode ends, and the
    /// user reads why nothing was taken.
    void dropBroughtNothing();
    /// Scroll over the open island. began: the gesture starts;
    /// hasPhase: false for classic wheels and momentum.
    void handleScroll(bool began, bool hasPhase, double dx, double dy);
    enum class Arrow { left, right };
    /// Returns true when the key changed the page (the panel then keeps it).
    bool handleArrow(Arrow arrow, bool modifiers, bool global);
    /// Escape in the open island: closes it unless a coding-agent request
    /// waits. Returns true when the key was used.
    bool handleEscape();

    /// Sessions that see the pointer only over their own windows (Wayland)
    /// report it entering and leaving the panel; leaving starts the same
    /// close grace as moving out of the open island.
    void pointerEnteredPanel();
    void pointerLeftPanel();

    bool menuIsOpen();
    bool hoverPending() const { return m_hoverTask != 0; }
    bool closePending() const { return m_closeTask != 0; }

Q_SIGNALS:
    /// The island's frame or shape changed; views repaint.
    void geometryChanged();

private:
    /// Something holds the island open: a request, a reminder, a card, a take.
    bool held() const;
    bool meetingSoon(const QDateTime& now) const;
    /// Tells (in the debug output) that the close grace begun at `leftAt`
    /// ran out, how long it took and what came of it.
    void graceOver(qint64 leftAt, bool closes) const;
    bool headlineNeedsAnswer() const;
    WingRules::Progress countdowns() const;
    void cancelTask(int& token);
    void openFromClosed();

    IslandModel& m_model;
    IslandClock& m_clock;
    IslandHost& m_host;
    IslandParts& m_parts;
    bool m_running = false;
    /// The keyboard was given for what holds the island open (a request).
    bool m_keyboardWhileHeld = false;
    qint64 m_closedByPressAt = -1;
    QString m_activeScreen;
    QRectF m_panelFrame;
    QRectF m_inputRegion;
    int m_hoverTask = 0;
    int m_closeTask = 0;
    int m_growTask = 0;
    bool m_pointerOverPanel = false;
    bool m_menuOpenCached = false;
    qint64 m_menuCheckedAt = -1;
    double m_swipeSum = 0;
    bool m_swipeDone = false;
    bool m_swipeFromLeading = true;
    bool m_swipeFromTrailing = true;
};

QUELLIX_EXPORT_END
