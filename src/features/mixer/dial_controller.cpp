#include "features/mixer/dial_controller.h"

#include "core/prefs.h"
#include "core/toasts.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_state.h"
#include "features/mixer/rules/dial_geometry.h"
#include "features/mixer/views/dial_panel.h"
#include "features/mixer/views/dial_tab.h"
#include "features/utilities/audio_devices.h"
#include "platform/hot_key_session.h"
#include "platform/island_window.h"
#include "platform/pointer_watch.h"
#include "ui/motion.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowFlags panelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus;

QWidget* makeWindow(const QSizeF& size, const QString& title)
{
    auto* w = new QWidget(nullptr, panelFlags);
    w->setWindowTitle(title);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_NoSystemBackground);
    w->setFixedSize(size.toSize());
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

std::function<void()> soundSettings()
{
    const QString pavucontrol = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (pavucontrol.isEmpty())
        return {};
    return [pavucontrol] { QProcess::startDetached(pavucontrol, {}); };
}

} // namespace

DialController::DialController(DialTimer& timer) : m_machine(*this), m_timer(timer)
{
    m_close = new QTimer(this);
    m_close->setSingleShot(true);
    m_close->setTimerType(Qt::PreciseTimer);
    // The one timer is restarted by every request, so when it fires its
    // delay has passed even if the clock reads a millisecond short.
    connect(m_close, &QTimer::timeout, this,
            [this] { m_machine.wake(std::max(m_clock.elapsed(), m_machine.closeAt().value_or(0))); });
    m_clock.start();
}

DialController::~DialController() = default;

QString DialController::x11Notice()
{
    return QStringLiteral("Der Rand-Regler braucht eine X11-Sitzung.");
}

QString DialController::sessionNotice()
{
    // In a Wayland session the pointer at the edge lies over the desktop's
    // own windows, of which XWayland's XInput2 tells nothing: a tab there
    // would open nothing. The session decides, not whether XInput2 answers.
    return HotKeySession::current().wayland ? x11Notice() : QString();
}

QPointF DialController::pointer() const
{
    return QPointF(m_pointer ? m_pointer->position() : QPoint());
}

std::optional<QRectF> DialController::screenFrame() const
{
    if (QScreen* s = screen())
        return QRectF(s->geometry());
    return std::nullopt;
}

QRectF DialController::tabFrame() const
{
    return m_tab ? QRectF(m_tab->frameGeometry()) : QRectF();
}

QRectF DialController::panelFrame() const
{
    if (!m_panel)
        return QRectF();
    // While sliding the window is not yet where it rests; the rule judges
    // the resting frame.
    QScreen* s = screen();
    return s ? DialGeometry::panel(QRectF(s->availableGeometry()), leftEdge(), QSizeF(m_panel->size()))
             : QRectF(m_panel->frameGeometry());
}

void DialController::open()
{
    AppMixer::shared().refresh();
    AudioDevices::shared().refresh();
    DialState::shared().refresh();
    relayout();
    show();
}

void DialController::schedule(int milliseconds)
{
    m_close->start(milliseconds);
}

bool DialController::leftEdge() const
{
    return Prefs::shared().dialLeftEdge();
}

QScreen* DialController::screen() const
{
    if (m_tab && m_tab->screen())
        return m_tab->screen();
    return QGuiApplication::primaryScreen();
}

void DialController::start()
{
    if (m_tab)
        return;
    if (!m_pointer)
        m_pointer = PointerWatch::create();
    if (!sessionNotice().isEmpty() || !m_pointer->available()) {
        if (!m_noticeShown) {
            m_noticeShown = true;
            // A warning: a notice that follows at the start (no global
            // shortcuts) waits for it rather than taking its place.
            Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), x11Notice(), true), 8);
        }
        return;
    }
    if (!m_windows)
        m_windows = IslandWindowSystem::create();
    AppMixer::shared().start();

    m_tab = makeWindow(DialGeometry::tabSize, QStringLiteral("Quellix Rand-Lasche"));
    m_tab->setObjectName(QStringLiteral("dialTab"));
    m_tab->layout()->addWidget(new DialTab(m_tab));
    m_tab->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_panel = makeWindow(DialGeometry::panelSize, QStringLiteral("Quellix Rand-Regler"));
    m_panel->setObjectName(QStringLiteral("dialPanel"));
    auto* content = new DialPanel(DialState::shared(), AppMixer::shared(), AudioDevices::shared(), Prefs::shared(),
                                  &m_timer, soundSettings(), m_panel);
    m_panel->layout()->addWidget(content);
    connect(content, &DialPanel::faceChanged, this, &DialController::applyShapes);
    m_panel->winId();
    m_tab->winId();
    m_windows->makePanel(m_tab->windowHandle());
    m_windows->makePanel(m_panel->windowHandle());
    relayout();
    // The tab never takes the pointer, from its first moment on the screen:
    // only the pointer's position near it matters.
    m_windows->setInputRegion(m_tab->windowHandle(), QRegion());
    m_tab->show();
    m_windows->makePanel(m_tab->windowHandle());
    applyShapes();

    m_connections << connect(m_pointer.get(), &PointerWatch::moved, this, [this] { m_machine.moved(m_clock.elapsed()); });
    auto watchScreen = [this](QScreen* s) {
        m_connections << connect(s, &QScreen::availableGeometryChanged, this, &DialController::relayout);
        m_connections << connect(s, &QScreen::geometryChanged, this, &DialController::relayout);
    };
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        watchScreen(s);
    m_connections << connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* s) {
        watchScreen(s);
        relayout();
    });
    m_connections << connect(qApp, &QGuiApplication::screenRemoved, this, &DialController::relayout);
    m_connections << connect(qApp, &QGuiApplication::primaryScreenChanged, this, &DialController::relayout);
    m_pointer->start();
}

void DialController::stop()
{
    if (!m_tab)
        return;
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_pointer->stop();
    m_close->stop();
    if (m_slide) {
        m_slide->stop();
        delete m_slide;
        m_slide = nullptr;
    }
    m_machine.reset();
    m_tab->hide();
    delete m_tab;
    m_panel->hide();
    delete m_panel;
    AppMixer::shared().resetAll();
}

void DialController::relayout()
{
    QScreen* s = screen();
    if (!s || !m_tab || !m_panel)
        return;
    const QRectF visible(s->availableGeometry());
    const bool left = leftEdge();
    m_tab->move(DialGeometry::tab(visible, left).topLeft().toPoint());
    if (!m_slide || m_slide->state() != QAbstractAnimation::Running)
        m_panel->move(DialGeometry::panel(visible, left, QSizeF(m_panel->size())).topLeft().toPoint());
}

void DialController::applyShapes()
{
    if (!m_windows || !m_tab || !m_panel || m_windows->compositing())
        return;
    // Without a compositor transparent pixels show black: clip the windows
    // to what they draw.
    const QRectF tab(QPointF(1, 12), QSizeF(4, 108));
    m_windows->setVisibleRegion(m_tab->windowHandle(), QRegion(tab.toRect()));
    QPainterPath shape;
    m_panel->layout()->activate();
    auto* content = m_panel->findChild<DialPanel*>();
    const QRect face = content ? content->face().translated(content->pos()) : m_panel->rect();
    shape.addRoundedRect(QRectF(face), 24, 24);
    m_windows->setVisibleRegion(m_panel->windowHandle(), QRegion(shape.toFillPolygon().toPolygon()));
}

void DialController::show()
{
    QScreen* s = screen();
    if (!s || !m_panel)
        return;
    const bool left = leftEdge();
    const QPointF target = DialGeometry::panel(QRectF(s->availableGeometry()), left, QSizeF(m_panel->size())).topLeft();
    const bool still = Motion::reduceMotion();
    const double offset = still ? 0 : DialGeometry::slideDistance;
    if (m_slide) {
        // Freed later: this may run from one of its own steps.
        m_slide->stop();
        m_slide->deleteLater();
    }
    m_panel->move(QPointF(DialGeometry::slidX(target.x(), left, offset), target.y()).toPoint());
    m_panel->setWindowOpacity(0);
    m_panel->show();
    m_windows->makePanel(m_panel->windowHandle());
    m_panel->raise();
    applyShapes();
    m_slide = new QParallelAnimationGroup(this);
    auto* pos = new QPropertyAnimation(m_panel, "pos", m_slide);
    pos->setEndValue(target.toPoint());
    auto* alpha = new QPropertyAnimation(m_panel, "windowOpacity", m_slide);
    alpha->setEndValue(1.0);
    for (auto* a : {pos, alpha}) {
        a->setDuration(still ? 0 : DialGeometry::slideOutMs);
        a->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_slide->start();
}

void DialController::hide()
{
    if (!m_panel)
        return;
    const bool left = leftEdge();
    const bool still = Motion::reduceMotion();
    const double offset = still ? 0 : DialGeometry::slideDistance;
    if (m_slide) {
        // Freed later: this may run from one of its own steps.
        m_slide->stop();
        m_slide->deleteLater();
    }
    const QPoint from = m_panel->pos();
    m_slide = new QParallelAnimationGroup(this);
    auto* pos = new QPropertyAnimation(m_panel, "pos", m_slide);
    pos->setEndValue(QPointF(DialGeometry::slidX(from.x(), left, offset), from.y()).toPoint());
    auto* alpha = new QPropertyAnimation(m_panel, "windowOpacity", m_slide);
    alpha->setEndValue(0.0);
    for (auto* a : {pos, alpha}) {
        a->setDuration(still ? 0 : DialGeometry::slideBackMs);
        a->setEasingCurve(QEasingCurve::InCubic);
    }
    QParallelAnimationGroup* group = m_slide;
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        // Opened again while sliding back: the window stays.
        if (group == m_slide && !m_machine.shown() && m_panel) {
            m_panel->hide();
            relayout();
        }
    });
    m_slide->start();
}
