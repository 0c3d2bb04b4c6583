#include "features/island/island_controller.h"

#include "core/prefs.h"
#include "features/island/island_clock.h"
#include "features/island/island_scrim.h"
#include "features/island/views/closed_wings.h"
#include "features/island/views/island_panel.h"
#include "features/island/views/island_root_view.h"
#include "platform/drag_watch.h"
#include "platform/island_window.h"
#include "platform/pointer_watch.h"
#include "ui/motion.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QPointer>
#include <QWindow>

#include <limits>
#include <utility>

namespace {

/// The panel's focused widget when it is a text field, which then gets the keys.
bool focusedTextField(const QWidget* panel)
{
    QWidget* f = panel ? panel->focusWidget() : nullptr;
    return qobject_cast<QLineEdit*>(f) || qobject_cast<QTextEdit*>(f) || qobject_cast<QPlainTextEdit*>(f);
}

/// Whether a press on this widget puts the cursor into a field to type in:
/// the line field itself, or the page a text view draws its text on.
bool typingField(const QWidget* pressed)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(pressed))
        return !line->isReadOnly();
    const QObject* view = pressed->parent();
    if (const auto* text = qobject_cast<const QTextEdit*>(view))
        return text->viewport() == pressed && !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(view))
        return plain->viewport() == pressed && !plain->isReadOnly();
    return false;
}

} // namespace

IslandController::IslandController(IslandParts& parts)
    : m_parts(parts), m_clock(std::make_unique<SystemIslandClock>())
{
    IslandHost& host = *this;
    m_machine = std::make_unique<IslandMachine>(IslandModel::shared(), *m_clock, host, m_parts);
    ScrimController::shared().dimAround = [] { return Prefs::shared().dimAround(); };
    ScrimController::shared().reduceMotion = [] { return Motion::reduceMotion(); };
}

IslandController::~IslandController()
{
    stop();
}

YFlip IslandController::flip() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const QRect g = primary->geometry();
    return {static_cast<double>(g.y() + g.height())};
}

// ---- the host -------------------------------------------------------------

QPointF IslandController::pointer() const
{
    const QPoint p = m_pointer ? m_pointer->position() : QCursor::pos();
    return flip().pointFromQt(QPointF(p));
}

bool IslandController::buttonHeld() const
{
    return m_pointer && m_pointer->available() ? m_pointer->leftButtonHeld()
                                               : QGuiApplication::mouseButtons() != Qt::NoButton;
}

QList<IslandScreen> IslandController::screens() const
{
    QList<IslandScreen> out;
    const YFlip f = flip();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Where the compositor draws its own panel above the island, the
    // island hangs below that panel.
    const auto clear = [this](const QRect& r) { return m_windows ? m_windows->unobscured(r) : r; };
    for (QScreen* s : screens)
        out.append({s->name(), f.rectFromQt(QRectF(clear(s->geometry()))),
                    f.rectFromQt(QRectF(clear(s->availableGeometry()))), 0});
    return out;
}

int IslandController::mainScreen() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen()));
}

void IslandController::toggleByPress(quint32 pressTime)
{
    bool closedByIt = false;
    if (pressTime != 0 && m_closedByPressTime != 0) {
        // The very press, however long the program took to get to it.
        constexpr qint64 anyTimeAgo = std::numeric_limits<qint64>::max() / 2;
        closedByIt = pressTime == m_closedByPressTime && m_machine->takeClosedByPress(anyTimeAgo);
    } else {
        closedByIt = m_machine->takeClosedByPress(500);
    }
    if (closedByIt)
        return;
    m_toggledByPressTime = pressTime;
    if (m_machine->model().isOpen())
        close();
    else
        open(std::nullopt, false, false);
}

bool IslandController::ownPopupOpen() const { return QApplication::activePopupWidget() != nullptr; }

bool IslandController::menuIsOpen() const
{
    if (QApplication::activePopupWidget())
        return true;
    return m_pointer && m_pointer->menuIsOpen();
}

void IslandController::placePanel(const QRectF& up)
{
    if (m_panel)
        m_panel->place(flip().rectToQt(up).toRect());
}

void IslandController::setInputRegion(const QRectF&)
{
    applyShape();
}

void IslandController::giveKeyboard()
{
    if (m_panel && m_panel->windowHandle()) {
        m_windows->giveKeyboard(m_panel->windowHandle());
        // A field the user just clicked keeps the keys (it asked for them).
        if (!focusedTextField(m_panel))
            m_panel->setFocus(Qt::OtherFocusReason);
    }
}

void IslandController::resignKeyboard()
{
    if (m_panel && m_panel->windowHandle()) {
        m_windows->resignKeyboard(m_panel->windowHandle());
        // The next time the keys come, they go to the panel unless a
        // field is clicked again.
        m_panel->setFocus(Qt::OtherFocusReason);
    }
}

void IslandController::holdKeyboardForDrop(bool dragging)
{
    if (!m_panel || !m_panel->windowHandle())
        return;
    QWindow* window = m_panel->windowHandle();
    if (dragging) {
        // The drop's files are read when they land: with the keyboard
        // elsewhere the window system hands over nothing.
        if (m_windows->dropsNeedKeyboard() && !m_windows->hasKeyboard(window)) {
            m_windows->giveKeyboard(window);
            m_keyboardForDrop = true;
        }
    } else if (m_keyboardForDrop) {
        m_keyboardForDrop = false;
        if (!focusedTextField(m_panel))
            m_windows->resignKeyboard(window);
    }
}

void IslandController::fieldPressed(QWidget* pressed)
{
    if (!m_panel || pressed->window() != m_panel || !typingField(pressed) || panelIsKey())
        return;
    m_machine->open(std::nullopt, false, true);
}

bool IslandController::panelIsKey() const
{
    return m_panel && m_panel->windowHandle() && m_windows->hasKeyboard(m_panel->windowHandle());
}

bool IslandController::textFieldFocused() const
{
    return focusedTextField(m_panel);
}

double IslandController::toastTextWidth(const QString& text) const
{
    return ClosedWings::toastTextSize(text).width();
}

double IslandController::toastTextHeight(const QString& text, double width) const
{
    return ClosedWings::toastTextSize(text, width).height();
}

QDateTime IslandController::now() const
{
    return QDateTime::currentDateTimeUtc();
}

void IslandController::showScrim(const QRectF& screenFrame)
{
    ScrimController::shared().show(flip().rectToQt(screenFrame).toAlignedRect(), m_panel);
}

void IslandController::hideScrim()
{
    ScrimController::shared().hide();
}

bool IslandController::openOnHover() const
{
    return Prefs::shared().openOnHover();
}

bool IslandController::meetingCountdownOn() const
{
    return Prefs::shared().showMeetingCountdown();
}

// ---- the controls -----------------------------------------------------------

IslandWingFlags IslandController::wingFlags() const
{
    return {m_machine->hasUrgentWings(), m_machine->hasActivityWings(), m_machine->hasQuietWings(), m_machine->hasRing()};
}

WingRules::State IslandController::wingState() const
{
    return m_machine->wingState();
}

void IslandController::closeIsland()
{
    close();
}

// ---------------------------------------------------------------------------

void IslandController::applyShape()
{
    if (!m_panel || !m_panel->windowHandle() || !m_windows)
        return;
    QRectF input = m_panel->local(m_machine->inputRegion());
    // The resting pill that is drawn takes the clicks on it itself: it grows
    // once the pointer is seen near it, but a click may come first (the
    // pointer rested there as the program started, or jumped and clicked at
    // once), and a click on a visible pill must not reach the desktop below.
    if (input.isEmpty() && !m_machine->model().isOpen())
        input = m_panel->shape().boundingRect();
    QRegion inputRegion = input.isEmpty() ? QRegion() : QRegion(input.toAlignedRect());
    QRegion drawn(m_panel->shape().toFillPolygon().toPolygon());
    // The mascot shows below the outline; the hanging one takes its clicks,
    // the face below the closed notch lets them through.
    if (m_root && m_root->parentWidget() == m_panel) {
        const QRegion figures = m_root->figureRegion().translated(m_root->pos());
        drawn += figures;
        if (!inputRegion.isEmpty())
            inputRegion += figures - m_root->passThroughRegion().translated(m_root->pos());
    }
    // Without a compositor only the drawn island may exist: the rest of the
    // panel would show as black. The input shape then ends at its outline,
    // also while files are dragged, when the open island with its drop
    // zones is what catches them.
    m_windows->setVisibleRegion(m_panel->windowHandle(), drawn);
    m_windows->setInputRegion(m_panel->windowHandle(), inputRegion);
    m_drawnOnScreen = drawn.translated(m_panel->geometry().topLeft());
    shapeCatcher();
    // The catcher's picture is taken again once the island has settled, and
    // at the latest a moment after it began to change: a closed island that
    // answers the pointer near it changes for as long as the hand holding
    // the files trembles there, and the catcher would otherwise step aside
    // for good where the island was drawn when the drag began.
    if (m_catcher && m_catcher->isVisible() && !m_windows->compositing()) {
        m_catcherRefresh.start();
        if (!m_catcherDeadline.isActive())
            m_catcherDeadline.start();
    }
    if (!m_windows->full())
        m_panel->windowHandle()->setMask(inputRegion.isEmpty() ? QRegion(0, 0, 1, 1) : inputRegion);
    m_panel->update();
}

void IslandController::start()
{
    if (m_panel)
        return;
    if (!m_windows)
        m_windows = IslandWindowSystem::create();
    ScrimController::shared().windowSystem = m_windows.get();
    makePanel();
    mapPanel();
    // The watches open X connections of their own; the window is mapped
    // first. Until they exist the pointer is asked of Qt.
    if (!m_pointer)
        m_pointer = PointerWatch::create();
    if (!m_drag)
        m_drag = DragWatch::create();
    connect(m_panel, &IslandPanel::filesDropped, this, &IslandController::filesDropped);
    followPointer();
    followModel();
    followScreens();
    m_pointer->start();
    m_drag->start();
    if (!m_windows->full())
        m_panel->installEventFilter(this);
    tellWhatThisSessionLacks();
}

void IslandController::makePanel()
{
    // A content waiting for the panel takes its place at once: no default
    // content is made only to be replaced.
    m_panel = new IslandPanel(*m_machine, m_pendingContent ? IslandPanel::Placeholder::none : IslandPanel::Placeholder::shown);
    // The window's shape follows the drawn island at once: a card that
    // appears, a card that grows, a page switch, the wings changing.
    connect(m_panel, &IslandPanel::shapeChanged, this, [this] {
        m_machine->updateMouseThrough();
        applyShape();
    });
    if (QWidget* content = std::exchange(m_pendingContent, nullptr))
        setContent(content);
    m_panel->winId();
    m_windows->makePanel(m_panel->windowHandle());
    m_machine->start();
}

void IslandController::mapPanel()
{
    // Shaped before it is mapped: from its first moment on the screen the
    // window shows the pill alone and takes the clicks on it, none beside.
    applyShape();
    // The window's own events: its expose (toasts wait for the window on
    // the screen, IslandModel::onScreen) and the presses into fields.
    m_panel->windowHandle()->installEventFilter(this);
    // Qt tells screen readers of each child it shows before it maps the
    // window, and the first such word starts its bridge to them (a call on
    // the session bus and an X connection of its own). The window is mapped
    // with its content still hidden, which shows at once after, before
    // anything is drawn.
    QWidget* content = m_panel->content();
    const bool contentShown = content && !content->isHidden();
    if (contentShown)
        content->hide();
    m_panel->show();
    if (contentShown)
        content->show();
    m_windows->makePanel(m_panel->windowHandle());
    applyShape();
}

void IslandController::followPointer()
{
    m_connections << connect(m_pointer.get(), &PointerWatch::moved, this, [this] {
        const bool global = !IslandGeom::contains(m_machine->inputRegion(), pointer());
        m_machine->handle(IslandMachine::Event::moved, global);
    });
    m_connections << connect(m_pointer.get(), &PointerWatch::leftPressed, this, [this] {
        const quint32 time = m_pointer->lastPressTime();
        if (time != 0 && time == m_toggledByPressTime)
            return; // the tray icon's press, already acted on
        const bool global = !IslandGeom::contains(m_machine->inputRegion(), pointer());
        const bool wasOpen = m_machine->model().isOpen();
        m_machine->handle(IslandMachine::Event::leftDown, global);
        if (wasOpen && !m_machine->model().isOpen())
            m_closedByPressTime = time;
    });
    m_connections << connect(m_pointer.get(), &PointerWatch::leftReleased, this, [this] {
        m_machine->handle(IslandMachine::Event::leftUp, true);
    });
    m_connections << connect(m_pointer.get(), &PointerWatch::arrowPressed, this, [this](bool left, bool mods) {
        // With the keyboard the panel sees its own keys.
        if (m_panel && m_panel->windowHandle() && m_windows->hasKeyboard(m_panel->windowHandle()))
            return;
        m_machine->handleArrow(left ? IslandMachine::Arrow::left : IslandMachine::Arrow::right, mods, true);
    });
}

void IslandController::followModel()
{
    IslandModel& model = m_machine->model();
    m_connections << connect(&model, &IslandModel::isOpenChanged, this, [this, &model] {
        m_pointer->setArrowsWanted(model.isOpen());
        applyShape();
    });
    m_connections << connect(&model, &IslandModel::nearChanged, this, [this] { applyShape(); });
    // The measured open size moves the hit area with it.
    for (auto signal : {&IslandModel::openWidthChanged, &IslandModel::openHeightChanged})
        m_connections << connect(&model, signal, this, [this] {
            m_machine->updateMouseThrough();
            applyShape();
        });
    m_connections << connect(&model, &IslandModel::draggingChanged, this, [this, &model] {
        applyShape();
        holdKeyboardForDrop(model.dragging());
    });
    m_connections << connect(&model, &IslandModel::toastChanged, this, [this] { m_machine->updateMouseThrough(); applyShape(); });
    m_connections << connect(m_drag.get(), &DragWatch::dragStarted, this, [this] { showCatcher(); });
    m_connections << connect(m_drag.get(), &DragWatch::dragEnded, this, [this] {
        hideCatcher();
        if (m_machine->model().dragging())
            m_machine->dragFinished();
    });
}

void IslandController::followScreens()
{
    m_connections << connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* added) {
        m_connections << connect(added, &QScreen::geometryChanged, this, [this] { m_machine->layout(); });
        m_machine->layout();
    });
    m_connections << connect(qApp, &QGuiApplication::screenRemoved, this, [this] { m_machine->layout(); });
    m_connections << connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { m_machine->layout(); });
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        m_connections << connect(s, &QScreen::geometryChanged, this, [this] { m_machine->layout(); });
}

void IslandController::tellWhatThisSessionLacks()
{
    IslandModel& model = m_machine->model();
    // Drags of files that never reach the island in this session: the user
    // learns it once rather than dragging in vain.
    if (const QString unreached = m_drag->unreachedNotice(); !unreached.isEmpty() && !m_dragNoticeShown) {
        m_dragNoticeShown = true;
        model.show(Toast(QStringLiteral("exclamationmark.triangle"), unreached, true), 8);
    }
    if (!m_windows->full() && !m_noticeShown) {
        m_noticeShown = true;
        model.show(Toast(QStringLiteral("exclamationmark.triangle"),
                         QStringLiteral("Die Insel öffnet sich hier nur per Klick und Tastenkürzel; Zeigen und "
                                        "Ziehen braucht eine X11-Sitzung."),
                         false),
                   6);
    }
}

void IslandController::stop()
{
    if (!m_panel)
        return;
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_pointer->stop();
    m_drag->stop();
    m_machine->stop();
    m_keyboardForDrop = false;
    hideCatcher();
    m_machine->model().setOnScreen(false);
    m_panel->hide();
    // The content is built once (the root view and all it holds): it waits
    // for the next start instead of going with this panel.
    if (QWidget* content = m_panel->takeContent(); content && content == m_root)
        m_pendingContent = content;
    else
        delete content;
    m_panel->deleteLater();
    m_panel = nullptr;
}

bool IslandController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_panel && watched == m_panel->windowHandle() && event->type() == QEvent::Expose
        && m_panel->windowHandle()->isExposed()) {
        // Once the expose is handled: a toast changes the window's shape.
        QMetaObject::invokeMethod(this, [this] {
            if (m_panel && m_panel->windowHandle()->isExposed())
                m_machine->model().setOnScreen(true);
        }, Qt::QueuedConnection);
    }
    // The island may have been opened without the keyboard (a click on the
    // pill, hovering, a drag, the tray): whatever field of whatever card or
    // page the user presses must then get the keys typed next. The window
    // sees each press before the widget under it.
    if (m_panel && watched == m_panel->windowHandle() && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QWidget* pressed = m_panel->childAt(at))
            fieldPressed(pressed);
    }
    if (watched == m_panel) {
        switch (event->type()) {
        case QEvent::Enter:
            m_machine->pointerEnteredPanel();
            break;
        case QEvent::Leave:
            m_machine->pointerLeftPanel();
            break;
        case QEvent::MouseButtonPress:
            if (!m_machine->model().isOpen() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_machine->open(m_machine->wingPage(), false, true);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void IslandController::open(std::optional<IslandModel::Page> page, bool sticky, bool keyboard)
{
    m_machine->open(page, sticky, keyboard);
}

void IslandController::close()
{
    m_machine->close();
}

void IslandController::releaseStickyIfIdle()
{
    m_machine->releaseStickyIfIdle();
}

QWidget* IslandController::content() const
{
    return m_panel ? m_panel->content() : m_pendingContent.data();
}

void IslandController::setContent(QWidget* content)
{
    if (!m_panel) {
        m_pendingContent = content;
        return;
    }
    auto* root = qobject_cast<IslandRoot*>(content);
    if (!root) {
        m_panel->setContent(content);
        return;
    }
    QPointer<IslandRoot> guard(root);
    m_root = root;
    m_panel->setContent(root, [guard] { return guard ? guard->outline() : QPainterPath(); },
                        [guard] { return guard ? IslandPanel::Reach{guard->reach(), guard->resting()} : IslandPanel::Reach{}; });
    connect(root, &IslandRoot::outlineChanged, m_panel, &IslandPanel::outlineChanged);
}

void IslandController::showCatcher()
{
    if (!m_panel || m_machine->model().dragging())
        return;
    if (!m_catcher) {
        m_catcher = new IslandDropCatcher;
        m_catcherRefresh.setSingleShot(true);
        m_catcherRefresh.setInterval(300);
        m_catcherDeadline.setSingleShot(true);
        m_catcherDeadline.setInterval(600);
        for (QTimer* timer : {&m_catcherRefresh, &m_catcherDeadline})
            connect(timer, &QTimer::timeout, this, [this] {
                if (m_catcher && m_catcher->isVisible())
                    takeCatcherBackdrop();
            });
        connect(m_catcher, &IslandDropCatcher::entered, this, [this](bool allFiles) {
            m_machine->fileDragArrived(allFiles);
            // The panel now takes the pointer: step aside so the drop lands there.
            if (m_machine->model().dragging())
                QTimer::singleShot(0, this, [this] { hideCatcher(); });
        });
    }
    const QRectF zone = NotchGeometry::dragZone(m_machine->notchRect());
    QRect area = flip().rectToQt(zone).toAlignedRect();
    // The zone reaches above the screen's edge, where no pointer goes; a
    // window manager would push the window down onto the screen, and what it
    // shows would no longer match what lies below it.
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && area.intersects(screen->geometry()))
        area = area.intersected(screen->geometry());
    m_catcher->setGeometry(area);
    if (!m_catcher->isVisible())
        takeCatcherBackdrop();
    m_catcher->show();
    if (m_catcher->windowHandle())
        m_windows->makePanel(m_catcher->windowHandle());
    shapeCatcher();
    // What the island just uncovered may not have been drawn anew yet.
    if (!m_windows->compositing())
        m_catcherRefresh.start();
}

void IslandController::takeCatcherBackdrop()
{
    m_catcherDeadline.stop();
    // Without a compositor its see-through fill would show as black: it shows
    // what lies below it instead. Taken again as the island changes (see
    // applyShape), as what the island uncovers is drawn anew by the window
    // below.
    QPixmap below;
    QScreen* screen = QGuiApplication::screenAt(m_catcher->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && !m_windows->compositing()) {
        const QRect area = m_catcher->geometry();
        below = screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(), area.width(),
                                   area.height());
    }
    m_catcher->setBackdrop(below);
    m_catcherStale = below.isNull() ? QRegion() : m_drawnOnScreen;
    shapeCatcher();
}

void IslandController::shapeCatcher()
{
    if (!m_catcher || !m_catcher->isVisible() || !m_catcher->windowHandle() || m_windows->compositing())
        return;
    // The catcher's picture of the screen holds the island as it was drawn
    // then: there, and where the island is drawn now, the catcher steps
    // aside, so an island that changes under it shows as it is (the panel
    // takes a drag over it itself).
    const QRect at = m_catcher->geometry();
    const QRegion shown = QRegion(at) - m_catcherStale - m_drawnOnScreen;
    m_windows->setVisibleRegion(m_catcher->windowHandle(), shown.translated(-at.topLeft()));
}

void IslandController::hideCatcher()
{
    m_catcherRefresh.stop();
    m_catcherDeadline.stop();
    if (m_catcher)
        m_catcher->hide();
}
