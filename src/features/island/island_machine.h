#pragma once

#include "kit/export.h"

#include "features/island/island_clock.h"
#include "features/island/island_model.h"
#include "features/island/rules/island_geometry.h"
#include "features/island/rules/wing_rules.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>

#include <functional>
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

/// What the island needs from the window system. The controller fills it
/// from the platform layer; tests fill it by hand.
struct IslandHost {
    /// Pointer position in y-up points and the buttons held now.
    std::function<QPointF()> pointer;
    std::function<bool()> buttonHeld;
    /// Connected screens in their order, and the index of the main one.
    std::function<QList<IslandScreen>()> screens;
    std::function<int()> mainScreen;
    /// Whether a menu of any application is open right now (costly).
    std::function<bool()> menuIsOpen;
    /// Panel: frame (y-up), input region (y-up; empty passes everything
    /// through), keyboard focus.
    std::function<void(const QRectF&)> placePanel;
    std::function<void(const QRectF&)> setInputRegion;
    std::function<void()> giveKeyboard;
    std::function<void()> resignKeyboard;
    std::function<bool()> panelIsKey;
    std::function<bool()> textFieldFocused;
    /// Width of a toast text in the closed wings' font.
    std::function<double(const QString&)> toastTextWidth;
    /// The current wall-clock time, for the meeting rule.
    std::function<QDateTime()> now;
};

/// What the island asks of, and tells, the rest of the program. The
/// coordinator fills these; an empty query counts as false, an empty action
/// does nothing, so the island runs before its neighbours exist.
struct IslandHooks {
    // Holding the island open (sticky release).
    std::function<bool()> agentPending;
    std::function<bool()> reminderDue;
    std::function<bool()> screenshotShown;
    std::function<bool()> zeruFilesWaiting;
    /// The assistant card is visible while the assistant module is on.
    std::function<bool()> assistantCardVisible;
    /// A voice take (spoken question or chord) is listening.
    std::function<bool()> voiceTakeRunning;
    // Wings.
    /// Status name of the coding agent's headline session ("working",
    /// "needsPermission", "asking", "waiting", "ended"); empty without one.
    std::function<QString()> headlineStatus;
    std::function<bool()> meetingCountdownOn;
    std::function<std::optional<QDateTime>()> nextMeetingStart;
    /// The downloads module is on and a download is loading or preparing.
    std::function<bool()> downloadsActive;
    std::function<bool()> zeruBusy;
    std::function<bool()> musicPlaying;
    std::function<bool()> focusRunning;
    std::function<bool()> quickTimerRunning;
    /// Some drop zone can take files now (the shelf, the agent, conversion);
    /// a file drag opens the island only then. True while empty.
    std::function<bool()> takesFileDrops;
    // Settings.
    /// "island.hover"; open on hover while empty.
    std::function<bool()> openOnHover;
    // Effects of opening and closing.
    std::function<void(const QRectF& screenFrame)> showScrim;
    std::function<void()> hideScrim;
    std::function<void()> endConversation;
    std::function<void()> stopMirror;
    std::function<void()> stopMirrorIfUnused;
    std::function<void(bool)> setStatsLive;
    std::function<void()> pruneShelf;
    /// Weather and usage refresh when stale.
    std::function<void()> refreshStale;
};

namespace MeetingWatch {
/// A meeting starts within 5 minutes or started less than a minute ago.
bool isSoon(bool countdownOn, const std::optional<QDateTime>& start, const QDateTime& now);
}

namespace AgentStatus {
/// The session waits for the user's answer.
bool needsAnswer(const QString& status);
}

/// The island's behaviour: opening, closing, hover, clicks, drags, swipes and
/// keys, the choice of screen and the closed island's wings. It owns no
/// window; the host places one. Main thread only.
class IslandMachine final : public QObject {
    Q_OBJECT
public:
    IslandMachine(IslandModel& model, IslandClock& clock, IslandHost host, IslandHooks hooks,
                  QObject* parent = nullptr);
    ~IslandMachine() override;

    IslandModel& model() const { return m_model; }
    IslandHooks& hooks() { return m_hooks; }

    /// Lifecycle: the panel exists between start and stop.
    void start();
    void stop();
    bool running() const { return m_running; }

    void open(std::optional<IslandModel::Page> page, bool sticky, bool keyboard);
    void close();
    void releaseStickyIfIdle();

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
    /// What the wings choose from, as far as the hooks tell: voice, meeting,
    /// conversion, music, focus and the quick timer.
    WingRules::State wingState() const;

    // Input.
    enum class Event { leftDown, leftUp, moved, leftDragged };
    /// global: the event went to another application's window.
    void handle(Event event, bool global);
    /// A file drag from another application reached the catcher window;
    /// allFiles: the dragged items are local files only.
    void fileDragArrived(bool allFiles);
    /// A drag ended (dropped or cancelled) somewhere.
    void dragFinished();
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
    bool query(const std::function<bool()>& f) const { return f && f(); }
    void run(const std::function<void()>& f) const
    {
        if (f)
            f();
    }
    QPointF pointer() const { return m_host.pointer ? m_host.pointer() : QPointF(); }
    bool buttonHeld() const { return query(m_host.buttonHeld); }
    bool panelIsKey() const { return query(m_host.panelIsKey); }
    bool openOnHover() const { return !m_hooks.openOnHover || m_hooks.openOnHover(); }
    void cancelTask(int& token);
    void openFromClosed();

    IslandModel& m_model;
    IslandClock& m_clock;
    IslandHost m_host;
    IslandHooks m_hooks;
    bool m_running = false;
    QString m_activeScreen;
    QRectF m_panelFrame;
    QRectF m_inputRegion;
    int m_hoverTask = 0;
    int m_closeTask = 0;
    int m_growTask = 0;
    bool m_pointerOverPanel = false;
    bool m_menuOpenCached = false;
    qint64 m_menuCheckedAt = -1;
    bool m_statsLive = false;
    double m_swipeSum = 0;
    bool m_swipeDone = false;
    bool m_swipeFromLeading = true;
    bool m_swipeFromTrailing = true;
};

QUELLIX_EXPORT_END
