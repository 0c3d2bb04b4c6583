#include "features/island/island_machine.h"

#include "features/island/island_log.h"
#include "features/island/rules/island_content.h"

#include <cmath>

Q_LOGGING_CATEGORY(lcIsland, "ch.tarnwick.quellix.island", QtInfoMsg)

using Page = IslandModel::Page;

namespace MeetingWatch {
bool isSoon(bool countdownOn, const std::optional<QDateTime>& start, const QDateTime& now)
{
    if (!countdownOn || !start || !start->isValid())
        return false;
    const double t = static_cast<double>(now.msecsTo(*start)) / 1000.0;
    return t > -60 && t <= 300;
}
} // namespace MeetingWatch

namespace {
constexpr int dragEndMilliseconds = 300;
constexpr qint64 menuCheckReuseMs = 150;
} // namespace

IslandMachine::IslandMachine(IslandModel& model, IslandClock& clock, IslandHost& host, IslandParts& parts,
                             QObject* parent)
    : QObject(parent), m_model(model), m_clock(clock), m_host(host), m_parts(parts)
{
}

IslandMachine::~IslandMachine()
{
    cancelTask(m_hoverTask);
    cancelTask(m_closeTask);
    cancelTask(m_growTask);
}

void IslandMachine::cancelTask(int& token)
{
    if (token)
        m_clock.cancel(token);
    token = 0;
}

// ---- lifecycle ------------------------------------------------------------

void IslandMachine::start()
{
    if (m_running)
        return;
    m_running = true;
    m_panelFrame = QRectF();
    layout();
}

void IslandMachine::stop()
{
    if (!m_running)
        return;
    cancelTask(m_hoverTask);
    cancelTask(m_closeTask);
    m_host.hideScrim();
    m_parts.assistant.endConversation();
    m_parts.shell.stopped();
    m_host.resignKeyboard();
    m_keyboardWhileHeld = false;
    m_running = false;
    m_model.setIsOpen(false);
    m_model.setNear(false);
    m_model.setDragging(false);
    m_model.setSticky(false);
    m_inputRegion = QRectF();
    m_host.setInputRegion(m_inputRegion);
}

void IslandMachine::open(std::optional<Page> page, bool sticky, bool keyboard)
{
    if (!m_running)
        return;
    cancelTask(m_closeTask);
    if (page)
        m_model.setPage(*page);
    if (sticky)
        m_model.setSticky(true);
    // Keys taken for what holds the island open go back once it lets go;
    // keys the user asked for (a field, the shortcut) stay.
    if (keyboard)
        m_keyboardWhileHeld = sticky && (m_keyboardWhileHeld || !m_host.panelIsKey());
    if (keyboard)
        m_host.giveKeyboard();
    cancelTask(m_hoverTask);
    if (m_model.isOpen())
        return;
    openFromClosed();
}

void IslandMachine::openFromClosed()
{
    qCDebug(lcIsland) << "opening";
    const auto s = screen();
    if (s)
        measureNotch(*s);
    m_model.setGrowing(true);
    m_model.setIsOpen(true);
    m_model.setNear(false);
    cancelTask(m_growTask);
    m_growTask = m_clock.after(0, [this] {
        m_growTask = 0;
        m_model.setGrowing(false);
    });
    updateMouseThrough();
    if (s)
        m_host.showScrim(s->frame);
    m_parts.shelf.prune();
    m_parts.shell.opened();
}

void IslandMachine::close()
{
    if (!m_model.isOpen())
        return;
    qCDebug(lcIsland) << "closing";
    m_host.hideScrim();
    m_parts.assistant.endConversation();
    m_model.setIsOpen(false);
    m_model.setDragging(false);
    m_model.setArranging(false);
    m_model.setSticky(false);
    m_parts.shell.closed();
    updateMouseThrough();
    m_host.resignKeyboard();
    m_keyboardWhileHeld = false;
    cancelTask(m_closeTask);
}

void IslandMachine::releaseStickyIfIdle()
{
    if (!m_model.isOpen() || !m_model.sticky())
        return;
    if (held())
        return;
    if (IslandGeom::contains(openRect(), m_host.pointer())) {
        m_model.setSticky(false);
        // The keys came for the request: once it is answered they go back
        // to the window the user types in.
        if (m_keyboardWhileHeld)
            m_host.resignKeyboard();
        m_keyboardWhileHeld = false;
    } else {
        close();
    }
}

// ---- screen and geometry --------------------------------------------------

std::optional<IslandScreen> IslandMachine::screen() const
{
    const QList<IslandScreen> all = m_host.screens();
    if (!m_activeScreen.isEmpty())
        for (const IslandScreen& s : all)
            if (s.name == m_activeScreen)
                return s;
    for (const IslandScreen& s : all)
        if (s.topInset > 0)
            return s;
    const int main = m_host.mainScreen();
    if (main >= 0 && main < all.size())
        return all.at(main);
    return std::nullopt;
}

void IslandMachine::followMouse(const QPointF& p)
{
    if (m_model.isOpen())
        return;
    const QList<IslandScreen> all = m_host.screens();
    if (all.size() < 2)
        return;
    QList<QRectF> frames;
    for (const IslandScreen& s : all)
        frames.append(s.frame);
    const auto index = ScreenPick::topCenterScreen(p, frames, NotchGeometry::followZoneWidth,
                                                   NotchGeometry::followZoneHeight);
    if (!index)
        return;
    const auto current = screen();
    if (current && current->name == all.at(*index).name)
        return;
    m_activeScreen = all.at(*index).name;
    layout();
}

void IslandMachine::layout()
{
    if (!m_running)
        return;
    const auto s = screen();
    if (!s)
        return;
    measureNotch(*s);
    const QRectF frame = NotchGeometry::panelFrame(s->frame);
    if (frame != m_panelFrame) {
        m_panelFrame = frame;
        m_host.placePanel(frame);
    }
    updateMouseThrough();
    // The open island's backdrop covers its screen, also once the screen's
    // scale or resolution has changed.
    if (m_model.isOpen())
        m_host.showScrim(s->frame);
    Q_EMIT geometryChanged();
}

void IslandMachine::measureNotch(const IslandScreen& s)
{
    // Linux reports no camera notch areas; a screen with a top inset but
    // without them gets the pill like any other.
    const NotchGeometry::Notch n = NotchGeometry::measureNotch(s.frame, s.visibleFrame, s.topInset);
    m_model.setHasNotch(n.hasNotch);
    m_model.setNotchSize(n.size);
}

QRectF IslandMachine::notchRect() const
{
    const auto s = screen();
    return s ? NotchGeometry::notchRect(s->frame, m_model.notchSize()) : QRectF();
}

QRectF IslandMachine::openRect() const
{
    const auto s = screen();
    return s ? NotchGeometry::openRect(s->frame, m_model.openWidth(), m_model.openHeight()) : QRectF();
}

QRectF IslandMachine::closedRect() const
{
    const auto s = screen();
    if (!s)
        return {};
    NotchGeometry::ClosedState st;
    st.hasNotch = m_model.hasNotch();
    st.urgentWings = hasUrgentWings();
    st.activityWings = hasActivityWings();
    st.quietWings = hasQuietWings();
    st.hasRing = hasRing();
    st.near = m_model.near();
    if (const auto t = m_model.toast(); t) {
        st.toastTextWidth = m_host.toastTextWidth(t->text);
        const NotchGeometry::ToastWings wings = NotchGeometry::toastWings(st.toastTextWidth, m_model.notchSize().width());
        if (wings.belowWidth > 0)
            st.toastTextHeight = m_host.toastTextHeight(t->text, wings.belowWidth);
    }
    return NotchGeometry::closedRect(s->frame, m_model.notchSize(), st);
}

void IslandMachine::updateMouseThrough()
{
    if (!m_running)
        return;
    // The window system's input shape does what the mouse-through switch
    // does elsewhere: the open island takes the pointer inside openRect,
    // the closed one inside its clickable area, a file drag the whole panel.
    QRectF region;
    if (m_model.dragging())
        region = m_panelFrame;
    else if (m_model.isOpen())
        region = openRect().intersected(m_panelFrame);
    else
        region = closedRect();
    if (region == m_inputRegion)
        return;
    m_inputRegion = region;
    m_host.setInputRegion(region);
}

QPointF IslandMachine::mascotAnchor(bool open, double dx, double dy) const
{
    const auto s = screen();
    if (!s)
        return {};
    return NotchGeometry::mascotAnchor(s->frame, m_model.notchSize(), m_model.openWidth(), m_model.openHeight(),
                                       open, dx, dy);
}

// ---- wings ----------------------------------------------------------------

bool IslandMachine::held() const
{
    return m_parts.agent.firstRequest() || m_parts.reminders.due() || m_parts.screenshot.showsCard()
        || m_parts.conversion.showsCard() || m_parts.assistant.showsCard() || m_parts.voice.listening();
}

bool IslandMachine::meetingSoon(const QDateTime& now) const
{
    return MeetingWatch::isSoon(m_host.meetingCountdownOn(), m_parts.meetings.nextStart(), now);
}

bool IslandMachine::headlineNeedsAnswer() const
{
    const std::optional<AgentStatus> headline = m_parts.agent.headline();
    return headline && AgentStatuses::needsAnswer(*headline);
}

WingRules::Progress IslandMachine::countdowns() const
{
    return m_parts.countdowns.progress(m_host.now());
}

bool IslandMachine::hasUrgentWings() const
{
    if (m_model.toast())
        return true;
    return meetingSoon(m_host.now()) || headlineNeedsAnswer();
}

bool IslandMachine::hasActivityWings() const
{
    return m_parts.downloads.active() || m_parts.conversion.busy();
}

bool IslandMachine::hasQuietWings() const
{
    if (m_parts.agent.headline() == AgentStatus::working)
        return true;
    const WingRules::Progress c = countdowns();
    return m_parts.music.playing() || c.focusRunning || c.timerRunning;
}

bool IslandMachine::hasRing() const
{
    if (m_model.isOpen() || !m_model.hasNotch())
        return false;
    const WingRules::Progress c = countdowns();
    return c.timerRunning || c.focusRunning;
}

WingRules::State IslandMachine::wingState() const
{
    WingRules::State s;
    const QDateTime now = m_host.now();
    const WingRules::Progress c = m_parts.countdowns.progress(now);
    s.listening = m_parts.voice.listening();
    s.nextMeeting = m_parts.meetings.nextStart();
    s.meetingSoon = MeetingWatch::isSoon(m_host.meetingCountdownOn(), s.nextMeeting, now);
    s.zeruBusy = m_parts.conversion.busy();
    s.playing = m_parts.music.playing();
    s.focusRunning = c.focusRunning;
    s.timerRunning = c.timerRunning;
    return s;
}

std::optional<Page> IslandMachine::wingPage() const
{
    std::optional<Page> candidate;
    const QDateTime now = m_host.now();
    const WingRules::Progress c = countdowns();
    if (headlineNeedsAnswer())
        candidate = Page::claude;
    else if (meetingSoon(now))
        candidate = Page::today;
    else if (m_parts.downloads.active())
        candidate = Page::downloads;
    else if (m_parts.conversion.busy())
        candidate = Page::files;
    else if (c.focusRunning)
        candidate = Page::today;
    else if (m_parts.music.playing() || c.timerRunning)
        candidate = Page::home;
    if (!candidate || !m_model.available().contains(*candidate))
        return std::nullopt;
    return candidate;
}

// ---- input ----------------------------------------------------------------

void IslandMachine::graceOver(qint64 leftAt, bool closes) const
{
    qCDebug(lcIsland).nospace() << "close grace over after " << m_clock.nowMs() - leftAt << " ms: "
                                << (closes ? "closing" : "stays open") << " (dragging " << m_model.dragging() << ", button "
                                << m_host.buttonHeld() << ", sticky " << m_model.sticky() << ", keyboard "
                                << m_host.panelIsKey() << ")";
}

bool IslandMachine::menuIsOpen()
{
    const qint64 now = m_clock.nowMs();
    if (m_menuCheckedAt >= 0 && now - m_menuCheckedAt < menuCheckReuseMs)
        return m_menuOpenCached;
    m_menuOpenCached = m_host.menuIsOpen();
    m_menuCheckedAt = now;
    return m_menuOpenCached;
}

bool IslandMachine::takeClosedByPress(qint64 ms)
{
    const bool closed = m_closedByPressAt >= 0 && !m_model.isOpen() && m_clock.nowMs() - m_closedByPressAt <= ms;
    if (closed)
        m_closedByPressAt = -1;
    return closed;
}

void IslandMachine::handle(Event event, bool global)
{
    if (!m_running)
        return;
    const QPointF p = m_host.pointer();
    switch (event) {
    case Event::leftDown:
        if (!m_model.isOpen()) {
            // A pointer driven through XTest (a remote desktop, a shared
            // mouse) jumps without motion reports: the press itself says
            // where it is, so the pill near it takes the click.
            followMouse(p);
            if (!m_model.near() && IslandGeom::contains(notchRect(), p) && !menuIsOpen())
                m_model.setNear(true);
            if (IslandGeom::contains(closedRect(), p) && !menuIsOpen())
                open(wingPage(), false, true);
        } else if (global && !IslandGeom::contains(openRect(), p) && !m_host.ownPopupOpen()) {
            // A click in the island's own popover lies outside it too.
            m_closedByPressAt = m_clock.nowMs();
            close();
        }
        break;
    case Event::leftUp:
        if (m_model.dragging())
            dragFinished();
        break;
    case Event::moved:
        if (m_model.isOpen()) {
            if (m_model.sticky() || m_model.dragging()) {
                if (m_model.sticky() && !IslandGeom::contains(openRect(), p))
                    qCDebug(lcIsland) << "pointer outside; kept open: sticky";
                break;
            }
            cancelTask(m_closeTask);
            // The island's own popover reaches beyond it: the pointer on it
            // is still on the island.
            if (IslandGeom::contains(openRect(), p) || m_host.ownPopupOpen())
                break;
            qCDebug(lcIsland) << "pointer outside; close grace started";
            m_closeTask = m_clock.after(NotchGeometry::closeGraceMilliseconds, [this, leftAt = m_clock.nowMs()] {
                m_closeTask = 0;
                const bool inside = IslandGeom::contains(openRect(), m_host.pointer());
                const bool closes = !inside && !m_model.dragging() && !m_host.buttonHeld() && !m_model.sticky()
                    && !m_host.panelIsKey() && !m_host.ownPopupOpen();
                graceOver(leftAt, closes);
                if (closes)
                    close();
            });
        } else {
            followMouse(p);
            const bool wantNear = IslandGeom::contains(notchRect(), p) && !m_host.buttonHeld() && !menuIsOpen();
            m_model.setNear(wantNear);
            const auto s = screen();
            const bool onEdge = s && NotchGeometry::isOnTopEdge(p, s->frame, m_model.notchSize().width(),
                                                                  NotchGeometry::triggerEdge);
            const bool hover = m_host.openOnHover() && !m_host.buttonHeld() && onEdge;
            const bool menu = hover && menuIsOpen();
            if (menu)
                qCDebug(lcIsland) << "a menu is open: the top edge leaves the island shut";
            if (hover && !menu) {
                if (!m_hoverTask) {
                    qCDebug(lcIsland) << "pointer on the top edge: opening after the dwell";
                    m_hoverTask = m_clock.after(NotchGeometry::triggerDwellMilliseconds, [this] {
                        m_hoverTask = 0;
                        if (m_model.isOpen())
                            return;
                        const auto sc = screen();
                        if (!sc)
                            return;
                        if (NotchGeometry::isOnTopEdge(m_host.pointer(), sc->frame, m_model.notchSize().width(),
                                                       NotchGeometry::triggerEdge)
                            && !menuIsOpen())
                            open(std::nullopt, false, false);
                        updateMouseThrough();
                    });
                }
            } else {
                cancelTask(m_hoverTask);
            }
        }
        break;
    case Event::leftDragged:
        // Drags from other applications arrive through fileDragArrived: the
        // window system shows their content only to a drop target.
        break;
    }
    updateMouseThrough();
}

void IslandMachine::fileDragArrived(bool allFiles, DragOver over)
{
    if (!m_running || m_model.dragging() || menuIsOpen())
        return;
    // On the pill the drag is at the notch wherever the pointer seems to be:
    // a native program's drag under XWayland moves no X pointer.
    if (over == DragOver::catcher && !IslandGeom::contains(NotchGeometry::dragZone(notchRect()), m_host.pointer()))
        return;
    // The shelf takes files at any time, so any drag of local files may
    // open the island.
    if (!allFiles)
        return;
    qCDebug(lcIsland) << "a file drag at the notch: the drop targets show";
    m_model.setDragging(true);
    open(std::nullopt, false, false);
    updateMouseThrough();
}

void IslandMachine::dragFinished()
{
    // Never called off: a new drag in between does not keep the old one alive.
    m_clock.after(dragEndMilliseconds, [this] {
        m_model.setDragging(false);
        updateMouseThrough();
    });
}

void IslandMachine::dropBroughtNothing()
{
    if (!m_model.dragging())
        return;
    m_model.show(IslandContent::nothingDroppedToast(), IslandContent::dropToastSeconds);
    dragFinished();
}

void IslandMachine::handleScroll(bool began, bool hasPhase, double dx, double dy)
{
    if (!m_model.isOpen() || m_model.dragging())
        return;
    if (began) {
        m_swipeSum = 0;
        m_swipeDone = false;
        m_swipeFromLeading = m_model.atLeadingEdge();
        m_swipeFromTrailing = m_model.atTrailingEdge();
    }
    if (!hasPhase || m_swipeDone)
        return;
    if (std::abs(dy) > std::abs(dx)) {
        m_swipeSum += dy;
        if (m_swipeSum < -80) {
            m_swipeDone = true;
            close();
        }
    } else if (std::abs(dx) > std::abs(dy)) {
        m_swipeSum += dx;
        const QList<Page> pages = m_model.available();
        const qsizetype index = pages.indexOf(m_model.page());
        if (index < 0)
            return;
        qsizetype target = -1;
        if (m_swipeSum > 60 && m_swipeFromLeading)
            target = index - 1;
        else if (m_swipeSum < -60 && m_swipeFromTrailing)
            target = index + 1;
        else
            return;
        if (target < 0 || target >= pages.size())
            return;
        m_swipeDone = true;
        m_model.setAtLeadingEdge(true);
        m_model.setAtTrailingEdge(true);
        m_model.setPage(pages.at(target));
    }
}

bool IslandMachine::handleArrow(Arrow arrow, bool modifiers, bool global)
{
    if (!m_model.isOpen() || m_model.arranging() || modifiers)
        return false;
    if (global) {
        if (!IslandGeom::contains(openRect(), m_host.pointer()))
            return false;
    } else if (!m_host.panelIsKey() || m_host.textFieldFocused()) {
        return false;
    }
    const QList<Page> pages = m_model.available();
    const qsizetype index = pages.indexOf(m_model.page());
    if (index < 0)
        return false;
    const qsizetype target = arrow == Arrow::left ? index - 1 : index + 1;
    if (target < 0 || target >= pages.size())
        return false;
    m_model.setPage(pages.at(target));
    return true;
}

void IslandMachine::pointerEnteredPanel()
{
    m_pointerOverPanel = true;
    cancelTask(m_closeTask);
}

void IslandMachine::pointerLeftPanel()
{
    m_pointerOverPanel = false;
    if (!m_model.isOpen() || m_model.dragging())
        return;
    if (m_model.sticky()) {
        qCDebug(lcIsland) << "pointer left the panel; kept open: sticky";
        return;
    }
    qCDebug(lcIsland) << "pointer left the panel; close grace started";
    cancelTask(m_closeTask);
    m_closeTask = m_clock.after(NotchGeometry::closeGraceMilliseconds, [this, leftAt = m_clock.nowMs()] {
        m_closeTask = 0;
        const bool closes = !m_pointerOverPanel && !m_model.dragging() && !m_host.buttonHeld() && !m_model.sticky()
            && !m_host.panelIsKey() && !m_host.ownPopupOpen();
        graceOver(leftAt, closes);
        if (closes)
            close();
    });
}

bool IslandMachine::handleEscape()
{
    if (!m_model.isOpen() || m_parts.agent.firstRequest().has_value())
        return false;
    close();
    return true;
}
