#include "features/island/views/island_panel.h"

#include "features/island/rules/island_nav_layout.h"
#include "ui/island_background.h"
#include "features/island/views/island_page_tabs.h"
#include "ui/island_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace NotchGeometry;

namespace IslandDrop {

QList<QUrl> localFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    for (const QUrl& u : urls)
        if (!u.isLocalFile())
            return {};
    return urls;
}

Qt::DropAction safeAction(Qt::DropActions possible, Qt::DropAction proposed)
{
    if (proposed == Qt::LinkAction && (possible & Qt::LinkAction))
        return Qt::LinkAction;
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool acceptSafely(QDropEvent* event, bool acceptable)
{
    const Qt::DropAction action = safeAction(event->possibleActions(), event->proposedAction());
    if (!acceptable || action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

} // namespace IslandDrop

namespace {

/// What the open island shows until its real content arrives: the tabs
/// and the current toast or kept notices, as plain text.
class DefaultContent final : public QWidget {
public:
    explicit DefaultContent(IslandModel& model, QWidget* parent)
        : QWidget(parent), m_model(model)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 8, 16, 12);
        m_tabs = new IslandPageTabs(model, false, IslandNavLayout::preferredTab, {}, this);
        column->addWidget(m_tabs, 0, Qt::AlignLeft);
        m_title = new QLabel(this);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setObjectName(QStringLiteral("pageTitle"));
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        m_text->setObjectName(QStringLiteral("notice"));
        for (QLabel* l : {m_title, m_text}) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, QColor(255, 255, 255, l == m_title ? 255 : 180));
            l->setPalette(pal);
        }
        column->addWidget(m_title);
        column->addWidget(m_text, 1);
        connect(&model, &IslandModel::pageChanged, this, [this] { refresh(); });
        connect(&model, &IslandModel::toastChanged, this, [this] { refresh(); });
        connect(&model, &IslandModel::noticesChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        m_title->setText(m_model.navigationTitle(m_model.page()));
        if (const auto t = m_model.toast())
            m_text->setText(t->text);
        else if (!m_model.notices().isEmpty())
            m_text->setText(m_model.notices().first().text);
        else
            m_text->clear();
    }
    IslandModel& m_model;
    IslandPageTabs* m_tabs;
    QLabel* m_title;
    QLabel* m_text;
};

} // namespace

IslandPanel::IslandPanel(IslandMachine& machine, Placeholder placeholder, QWidget* parent)
    // Takes no focus from the start, as the window system makes it take none
    // (until the keyboard is given): made so, the window needs no change then.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint
                          | Qt::WindowDoesNotAcceptFocus),
      m_machine(machine)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Opened by hover, a drag or the tray, the island is never the active
    // window; its tabs and symbol buttons still tell their names.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // Screen readers name a window by its title. Setting the same as an
    // accessible name would start the accessibility bridge, which waits for
    // the session bus, before the window is on the screen.
    setWindowTitle(QStringLiteral("Quellix Insel"));
    m_frame = QRect(0, 0, static_cast<int>(panelWidth), static_cast<int>(panelHeight));
    setFixedSize(m_frame.size());
    if (placeholder == Placeholder::shown)
        setContent(new DefaultContent(machine.model(), this));
    auto repaint = [this] {
        // Opening grows the window before anything is painted at the new
        // size; the open island's springs start from the closed shape.
        fit();
        placeContent();
        update();
    };
    IslandModel& m = machine.model();
    for (auto signal : {&IslandModel::isOpenChanged, &IslandModel::nearChanged, &IslandModel::toastChanged,
                        &IslandModel::notchSizeChanged, &IslandModel::openWidthChanged,
                        &IslandModel::openHeightChanged, &IslandModel::draggingChanged})
        connect(&m, signal, this, repaint);
    connect(&machine, &IslandMachine::geometryChanged, this, repaint);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, repaint);
    connect(&IslandTheme::shared(), &IslandTheme::styleChanged, this, repaint);
}

void IslandPanel::setContent(QWidget* content, std::function<QPainterPath()> outline, std::function<Reach()> reach)
{
    delete m_content;
    m_content = content;
    m_outline = std::move(outline);
    m_reach = m_outline ? std::move(reach) : std::function<Reach()>();
    if (m_content) {
        m_content->setParent(this);
        placeContent();
    }
    outlineChanged();
}

QWidget* IslandPanel::takeContent()
{
    QWidget* content = std::exchange(m_content, nullptr);
    m_outline = {};
    m_reach = {};
    if (content)
        content->setParent(nullptr);
    return content;
}

void IslandPanel::outlineChanged()
{
    fit();
    update();
    Q_EMIT shapeChanged();
}

void IslandPanel::place(const QRect& frame)
{
    m_frame = frame;
    setFixedSize(frame.width(), wantedHeight());
    move(frame.topLeft());
    placeContent();
}

int IslandPanel::wantedHeight() const
{
    const int full = m_frame.height();
    const IslandModel& m = m_machine.model();
    // Open, and while files are dragged, the whole frame takes part.
    if (m.isOpen() || m.dragging())
        return full;
    QRect bounds = shape().boundingRect().toAlignedRect();
    bool resting = true;
    if (m_reach && m_content) {
        const Reach reach = m_reach();
        bounds |= reach.bounds.translated(m_content->pos());
        resting = reach.resting;
    }
    const int drawn = std::clamp(bounds.bottom() + 1, 1, full);
    // On its way (closing, the wings changing) the window only grows: one
    // resize when the outline comes to rest, none on every frame.
    return resting ? drawn : std::max(drawn, height());
}

void IslandPanel::fit()
{
    if (m_fitting)
        return;
    const int h = wantedHeight();
    if (h == height())
        return;
    // The content is laid out again at the new size, which may move its
    // outline and ask for another fit: the size found here stands.
    m_fitting = true;
    setFixedSize(m_frame.width(), h);
    placeContent();
    m_fitting = false;
}

QRectF IslandPanel::local(const QRectF& up) const
{
    // The panel hangs from the top edge: its top is the screen's maxY.
    const auto s = m_machine.screen();
    if (!s)
        return {};
    const QRectF frame = panelFrame(s->frame);
    return {up.x() - frame.x(), IslandGeom::maxY(frame) - IslandGeom::maxY(up), up.width(), up.height()};
}

QPainterPath IslandPanel::shape() const
{
    if (m_content && m_outline)
        return m_outline().translated(m_content->pos());
    const IslandModel& m = m_machine.model();
    const double w = width();
    if (m.isOpen()) {
        const QRectF r((w - m.openWidth()) / 2, 0, m.openWidth(), m.openHeight());
        return IslandBackground::outline(r, openRadius, shoulder(m.notchSize().height(), true));
    }
    QRectF r = local(m_machine.closedRect());
    if (r.isEmpty()) {
        const QSizeF n = m.notchSize();
        r = QRectF((w - n.width()) / 2, 0, n.width(), n.height());
    } else {
        r.setTop(0);
        r.setHeight(r.height() - 1); // the extra point belongs to the hit area only
    }
    return IslandBackground::outline(r, closedRadius(m.notchSize().height()), shoulder(m.notchSize().height(), false));
}

void IslandPanel::placeContent()
{
    if (!m_content)
        return;
    if (m_outline) {
        // The content draws the island, closed and open, from the top edge.
        m_content->setGeometry(rect());
        m_content->setVisible(true);
        return;
    }
    const IslandModel& m = m_machine.model();
    m_content->setVisible(m.isOpen());
    if (m.isOpen()) {
        // The content draws the whole open island, shoulders included, and
        // reports its own size to the model: centre it from the top edge.
        const QSize hint = m_content->sizeHint();
        const int w = std::max(hint.width(), static_cast<int>(m.openWidth()));
        const int h = std::max(hint.height(), static_cast<int>(m.openHeight()));
        m_content->setGeometry((width() - w) / 2, 0, w, h);
    }
}

void IslandPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_content && m_outline)
        return; // the content paints the island, wings and toasts included
    const IslandModel& m = m_machine.model();
    // Open with content, the content paints the island itself.
    if (!m.isOpen() || !m_content)
        IslandBackground::paint(p, shape(), m.isOpen(), IslandBackground::currentLook());
    if (!m.isOpen()) {
        if (const auto t = m.toast()) {
            // The toast rides in the right wing beside the pill.
            const QRectF wing = local(m_machine.closedRect());
            QFont f = font();
            f.setPointSize(11);
            f.setWeight(QFont::Medium);
            p.setFont(f);
            const IslandPalette& notch = IslandPalette::notch();
            p.setPen(t->warm ? notch.warm : notch.secondaryText);
            const double nx = (width() + m.notchSize().width()) / 2;
            p.drawText(QRectF(nx + 4, 0, wing.right() - nx - 8, m.notchSize().height()),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, t->text);
        }
    }
}

void IslandPanel::keyPressEvent(QKeyEvent* event)
{
    const bool mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const auto arrow = event->key() == Qt::Key_Left ? IslandMachine::Arrow::left : IslandMachine::Arrow::right;
        if (m_machine.handleArrow(arrow, mods, false)) {
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_Escape && m_machine.handleEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IslandPanel::wheelEvent(QWheelEvent* event)
{
    const Qt::ScrollPhase phase = event->phase();
    bool began = phase == Qt::ScrollBegin;
    bool gesture = phase == Qt::ScrollBegin || phase == Qt::ScrollUpdate || phase == Qt::ScrollEnd;
    if (phase == Qt::NoScrollPhase && !event->pixelDelta().isNull()) {
        // Touchpads under X11 scroll in pixels but report no gesture
        // phases: a pause of a quarter second separates two gestures.
        // Classic wheels (angle steps only) never swipe.
        gesture = true;
        began = !m_scrollClock.isValid() || m_scrollClock.elapsed() > 250;
    }
    m_scrollClock.start();
    const QPointF d = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 4 : QPointF(event->pixelDelta());
    m_machine.handleScroll(began, gesture, d.x(), d.y());
    event->accept();
}

void IslandPanel::dragEnterEvent(QDragEnterEvent* event)
{
    const bool files = !IslandDrop::localFiles(event->mimeData()).isEmpty();
    IslandDrop::acceptSafely(event, files);
    // Files brought onto the closed pill itself are a drag at the notch, as
    // on the catcher around it: without a compositor the catcher steps aside
    // where the island is drawn, and the hand may arrive here first.
    if (!m_machine.model().isOpen())
        m_machine.fileDragArrived(files, IslandMachine::DragOver::pill);
}

void IslandPanel::dragMoveEvent(QDragMoveEvent* event)
{
    IslandDrop::acceptSafely(event);
}

void IslandPanel::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = IslandDrop::localFiles(event->mimeData());
    const Qt::DropAction action = IslandDrop::safeAction(event->possibleActions(), event->proposedAction());
    if (urls.isEmpty() || action == Qt::IgnoreAction) {
        event->ignore();
        m_machine.dropBroughtNothing();
        return;
    }
    event->setDropAction(action);
    event->accept();
    m_machine.dragFinished();
    Q_EMIT filesDropped(urls);
}

// Past the window manager: shown again for the next drag, a managed window
// may be placed anew (openbox puts it at the screen's corner), and the
// catcher must lie exactly around the notch.
IslandDropCatcher::IslandDropCatcher(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint
                          | Qt::X11BypassWindowManagerHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Quellix Ablage"));
}

void IslandDropCatcher::dragEnterEvent(QDragEnterEvent* event)
{
    const bool files = !IslandDrop::localFiles(event->mimeData()).isEmpty();
    const Qt::DropAction action = IslandDrop::safeAction(event->possibleActions(), event->proposedAction());
    if (files && action != Qt::IgnoreAction) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
    Q_EMIT entered(files);
}

void IslandDropCatcher::setBackdrop(const QPixmap& below)
{
    m_below = below;
    update();
}

void IslandDropCatcher::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_below.isNull()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(rect(), m_below);
        return;
    }
    // Invisible: a nearly transparent fill keeps the window hit-testable.
    p.fillRect(rect(), QColor(0, 0, 0, 1));
}
