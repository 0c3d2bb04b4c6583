#include "features/island/views/island_root_view.h"

#include "core/prefs.h"
#include "features/island/rules/island_nav_layout.h"
#include "features/island/tiles/tile_strip.h"
#include "features/island/views/closed_wings.h"
#include "ui/content_style.h"
#include "features/island/views/content_transition.h"
#include "features/island/views/drop_zones.h"
#include "features/island/views/files_page.h"
#include "ui/island_background.h"
#include "features/island/views/island_page_tabs.h"
#include "features/island/views/mascot_slots.h"
#include "features/island/views/reminder_card.h"
#include "features/island/views/status_marks.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/island_shape.h"
#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/type_style.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

using ContentStyle::Role;
using IslandContent::Main;
using Page = IslandModel::Page;

namespace {

/// Draws the island body scaled by the root's grow factor about the body's
/// top centre, while the island grows open.
class GrowEffect final : public QGraphicsEffect {
public:
    explicit GrowEffect(const IslandRoot& root, QObject* parent) : QGraphicsEffect(parent), m_root(root) {}

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        const QRectF box = boundingRect();
        const double g = m_root.grow();
        painter->save();
        painter->translate(box.center().x(), box.top());
        painter->scale(g, g);
        painter->translate(-box.center().x(), -box.top());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    const IslandRoot& m_root;
};

/// A box blur of the alpha channel, three times: close to a Gaussian of
/// `radius` / 2. It walks the bytes directly, so that a new island size costs
/// a few milliseconds even in a debug build.
void blurAlpha(QImage& image, int radius)
{
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const int box = std::max(1, radius / 2);
    const int span = 2 * box + 1;
    const qsizetype stride = image.bytesPerLine();
    uchar* const alpha = image.bits() + 3;
    std::vector<int> buffer(size_t(std::max(w, h)));
    int* const line = buffer.data();
    // One pass over `lines` rows (or columns) of `count` values each.
    auto pass = [&](qsizetype step, int count, qsizetype next, int lines) {
        for (int o = 0; o < lines; ++o) {
            uchar* const first = alpha + o * next;
            for (int i = 0; i < count; ++i)
                line[i] = first[i * step];
            int sum = 0;
            for (int i = -box; i <= box; ++i)
                sum += line[std::clamp(i, 0, count - 1)];
            for (int i = 0; i < count; ++i) {
                first[i * step] = uchar(sum / span);
                sum += line[std::min(i + box + 1, count - 1)] - line[std::max(i - box, 0)];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(4, w, stride, h);
        pass(stride, h, 4, w);
    }
}

} // namespace

IslandRoot::IslandRoot(IslandParts& parts, IslandControls& controls, IslandModel& model, Prefs& prefs, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_controls(controls), m_model(model), m_prefs(prefs)
{
    setObjectName(QStringLiteral("islandRoot"));
    buildBody();
    buildMascots();
    buildKeys();
    followChanges();
    refresh();
}

void IslandRoot::buildBody()
{
    // The body is placed by hand at the top centre; this view paints its
    // outline and is transparent everywhere else.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("islandBody"));
    m_body->installEventFilter(this);

    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_wings = new ClosedWings(m_parts, m_controls, m_model, m_prefs, m_body);
    bodyLayout->addWidget(m_wings, 0, Qt::AlignTop | Qt::AlignHCenter);
    m_band = new QWidget(m_body);
    m_band->setObjectName(QStringLiteral("band"));
    bodyLayout->addWidget(m_band);
    m_column = new QWidget(m_body);
    m_column->setObjectName(QStringLiteral("contentColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(8, 4, 8, 8);
    m_columnLayout->setSpacing(8);
    m_columnLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    bodyLayout->addWidget(m_column);
    m_toastLine = new QWidget(m_column);
    new QVBoxLayout(m_toastLine);
    m_toastLine->layout()->setContentsMargins(0, 0, 0, 0);
    m_toastLine->layout()->setSpacing(2);
    m_columnLayout->addWidget(m_toastLine);
}

void IslandRoot::buildMascots()
{
    IslandMascot& mascot = m_parts.mascot;
    m_hanging = new MascotSlot(MascotSlot::Kind::hanging, m_model, m_prefs,
                               [&mascot](QWidget* slot) { return mascot.hangingFigure(slot); }, this);
    m_peeking = new MascotSlot(MascotSlot::Kind::peeking, m_model, m_prefs,
                               [&mascot](QWidget* slot) { return mascot.peekingFigure(slot); }, this);
    // The window shows (and for the hanging figure takes clicks) where a
    // figure is, too.
    connect(m_hanging, &MascotSlot::placed, this, &IslandRoot::outlineChanged);
    connect(m_peeking, &MascotSlot::placed, this, &IslandRoot::outlineChanged);
    // With the hanging figure on, the column's lowest row (a page's
    // trailing button, the tiles' scroll bar) stands clear of its ears.
    const auto clearOfMascot = [this] {
        m_columnLayout->setContentsMargins(8, 4, 8, 8 + (m_prefs.mascot() ? MascotSlots::hangingReach : 0));
    };
    connect(&m_prefs, &Prefs::mascotChanged, this, clearOfMascot);
    clearOfMascot();
}

void IslandRoot::buildKeys()
{
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, [this] {
        // A waiting request is answered, never dismissed with the island.
        if (m_model.isOpen() && !m_parts.agent.firstRequest())
            m_controls.closeIsland();
    });
    for (int digit = 1; digit <= 9; ++digit) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, digit] { showPageForDigit(digit); });
        m_pageKeys.append(key);
    }
}

void IslandRoot::showPageForDigit(int digit)
{
    if (!showsPages())
        return;
    QStringList pages;
    for (Page p : m_model.available())
        pages << IslandModel::rawValue(p);
    if (const auto page = IslandContent::pageForDigit(digit, pages))
        if (const auto p = IslandModel::pageFrom(*page))
            m_model.setPage(*p);
}

void IslandRoot::followChanges()
{
    const auto refreshNow = [this] { refresh(); };
    // The headline session decides the closed wings.
    const auto refreshClosed = [this] {
        if (!m_model.isOpen())
            refresh();
    };
    for (auto signal : {&IslandModel::isOpenChanged, &IslandModel::draggingChanged, &IslandModel::pageChanged,
                        &IslandModel::notchSizeChanged, &IslandModel::nearChanged, &IslandModel::pagesChanged})
        connect(&m_model, signal, this, &IslandRoot::refresh);
    connect(&m_model, &IslandModel::toastChanged, this, [this, refreshClosed] {
        refreshToastLine();
        // A toast also widens the closed wings.
        refreshClosed();
    });
    connect(&m_model, &IslandModel::noticesChanged, this, &IslandRoot::refreshToastLine);
    m_parts.agent.watch(this, refreshNow);
    m_parts.agent.watchSessions(this, refreshClosed);
    // A card that wants the content column takes it, and one that grows is
    // measured again.
    for (IslandWatched* part : std::initializer_list<IslandWatched*>{
             &m_parts.reminders, &m_parts.screenshot, &m_parts.assistant, &m_parts.conversion})
        part->watch(this, refreshNow);
    // A countdown that starts or ends, music and a meeting change the closed
    // wings.
    for (IslandWatched* part : std::initializer_list<IslandWatched*>{
             &m_parts.countdowns, &m_parts.music, &m_parts.meetings, &m_parts.voice, &m_parts.downloads})
        part->watch(this, refreshClosed);
    connect(&m_prefs, &Prefs::modulesChanged, this, &IslandRoot::refresh);
    connect(&m_prefs, &Prefs::showMeetingCountdownChanged, this, &IslandRoot::refresh);
    m_meetingEdge = new QTimer(this);
    m_meetingEdge->setSingleShot(true);
    connect(m_meetingEdge, &QTimer::timeout, this, &IslandRoot::refresh);
    connect(&m_prefs, &Prefs::islandNavigationChanged, this, &IslandRoot::refresh);
    connect(&m_prefs, &Prefs::islandKeepNoticesChanged, this, &IslandRoot::refreshToastLine);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
    connect(&IslandTheme::shared(), &IslandTheme::styleChanged, this, qOverload<>(&QWidget::update));
}

// ---- outline ------------------------------------------------------------------

QPainterPath IslandRoot::outline() const
{
    if (m_drawn.isEmpty())
        return {};
    const QPainterPath path = IslandBackground::outline(m_drawn, m_corners.x(), m_corners.y());
    return m_grow == 1 ? path : growTransform().map(path);
}

QTransform IslandRoot::growTransform() const
{
    QTransform t;
    const QPointF anchor(m_drawn.center().x(), m_drawn.top());
    t.translate(anchor.x(), anchor.y());
    t.scale(m_grow, m_grow);
    t.translate(-anchor.x(), -anchor.y());
    return t;
}

void IslandRoot::setGrow(double grow)
{
    if (grow == m_grow)
        return;
    m_grow = grow;
    // The body draws itself scaled only while it grows; at full size it
    // draws directly again.
    if (m_grow != 1 && !dynamic_cast<GrowEffect*>(m_body->graphicsEffect()))
        m_body->setGraphicsEffect(new GrowEffect(*this, m_body));
    else if (m_grow == 1 && dynamic_cast<GrowEffect*>(m_body->graphicsEffect()))
        m_body->setGraphicsEffect(nullptr);
    if (QGraphicsEffect* effect = m_body->graphicsEffect())
        effect->update();
    clipToOutline();
    update();
    Q_EMIT outlineChanged();
}

void IslandRoot::setDrawnRect(const QRectF& rect)
{
    if (rect == m_drawn)
        return;
    m_drawn = rect;
    clipToOutline();
    update();
    Q_EMIT outlineChanged();
}

void IslandRoot::setDrawnCorners(const QPointF& corners)
{
    if (corners == m_corners)
        return;
    m_corners = corners;
    clipToOutline();
    update();
    Q_EMIT outlineChanged();
}

void IslandRoot::clipToOutline()
{
    // While the outline travels, the content already has its final place:
    // nothing of it may show outside what is drawn.
    if (m_drawn == m_target && m_grow == 1) {
        m_body->clearMask();
        return;
    }
    const QPainterPath path = outline().translated(-m_body->pos());
    m_body->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void IslandRoot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPainterPath path = outline();
    // The open island floats above the desktop on a soft shadow (seen only
    // where a compositor blends the panel's transparent margin).
    if (m_open)
        paintShadow(painter, path);
    // The one place that paints the island: closed black, open in the
    // island's surface.
    IslandBackground::paint(painter, path, m_open, IslandBackground::currentLook());
}

void IslandRoot::paintShadow(QPainter& painter, const QPainterPath& path)
{
    if (path.isEmpty() || m_target.isEmpty())
        return;
    // Blurred once for the size the island heads for; on the way there the
    // same picture is stretched over the outline as it is drawn.
    const int margin = int(shadowRadius) * 2;
    const QPointF corners(m_radius, m_shoulder);
    const QSizeF full(m_target.width() + 2 * margin, m_target.height() + 2 * margin);
    if (m_shadow.isNull() || m_shadowFor != m_target.size() || m_shadowCorners != corners) {
        // A blur this soft loses nothing at half the size, and costs a quarter.
        constexpr double scale = 0.5;
        const QRectF shape(margin, margin, m_target.width(), m_target.height());
        QImage image(QSize(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.fillPath(IslandBackground::outline(shape, corners.x(), corners.y()), Shadow::card());
        }
        blurAlpha(image, int(shadowRadius * scale));
        // Premultiplied: the colour follows the blurred alpha.
        const QColor c = Shadow::card();
        for (int y = 0; y < image.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(px[x]);
                px[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
            }
        }
        m_shadow = image;
        m_shadowFor = m_target.size();
        m_shadowCorners = corners;
    }
    const QRectF box = path.boundingRect();
    const double sx = box.width() / m_target.width(), sy = box.height() / m_target.height();
    const QRectF target(box.left() - margin * sx, box.top() + shadowOffset - margin * sy,
                        full.width() * sx, full.height() * sy);
    painter.save();
    // Never under the island itself, whose surface may be translucent.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    painter.setClipPath(outside.subtracted(path));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_shadow);
    painter.restore();
}

bool IslandRoot::eventFilter(QObject* watched, QEvent* event)
{
    // A child's size changed (a card grew, a label got longer, the wings
    // changed): measure again once the layouts have settled.
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        scheduleRelayout();
    return QWidget::eventFilter(watched, event);
}

void IslandRoot::scheduleRelayout()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        relayout();
    });
}

void IslandRoot::relayout()
{
    const bool open = m_model.isOpen();
    const QSizeF notch = m_model.notchSize();
    int w = 0;
    int h = 0;
    if (open) {
        w = IslandContent::openWidth(showsPages()) + 2 * m_shoulder;
        m_body->layout()->activate();
        h = m_body->layout()->totalHeightForWidth(w);
        if (h <= 0)
            h = m_body->layout()->totalSizeHint().height();
    } else {
        const QSize wings = m_wings->sizeHint().expandedTo(notch.toSize());
        m_wings->setFixedSize(wings);
        w = wings.width() + 2 * m_shoulder;
        h = wings.height();
    }
    const QRectF target((width() - w) / 2, 0, w, h);
    m_body->setGeometry(target.toRect());
    const QPointF corners(m_radius, m_shoulder);
    if (target != m_target || corners != m_corners) {
        const bool closing = !open && m_wasOpen;
        m_target = target;
        if (m_drawn.isEmpty() || !isVisible()) {
            setDrawnRect(target);
            setDrawnCorners(corners);
        } else {
            const MotionToken& token = closing ? Motion::islandClose() : Motion::island();
            Motion::animate(this, "drawnRect", target, token);
            Motion::animate(this, "drawnCorners", corners, token);
        }
        clipToOutline();
    }
    m_wasOpen = open;
    if (open)
        reportSize(QSizeF(w - 2 * m_shoulder, h));
    placeMascots();
}

void IslandRoot::reportSize(const QSizeF& measured)
{
    if (!IslandContent::sizeWorthWriting({m_model.openWidth(), m_model.openHeight()}, measured))
        return;
    // Written on the next turn of the event loop, never while laying out.
    QPointer<IslandModel> model(&m_model);
    QTimer::singleShot(0, this, [model, measured] {
        if (!model)
            return;
        model->setOpenHeight(measured.height());
        model->setOpenWidth(measured.width());
    });
}

// ---- content ------------------------------------------------------------------

IslandContent::Inputs IslandRoot::inputs() const
{
    IslandContent::Inputs in;
    in.dragging = m_model.dragging();
    in.agentPending = m_parts.agent.firstRequest().has_value();
    in.reminderDue = m_parts.reminders.due().has_value();
    in.screenshot = m_parts.screenshot.showsCard();
    in.assistantVisible = m_parts.assistant.showsCard();
    in.assistantModule = m_prefs.modules().contains(Module::assistant);
    in.zeruFiles = m_parts.conversion.showsCard();
    return in;
}

bool IslandRoot::showsPages() const
{
    return IslandContent::showsPages(inputs());
}

Page IslandRoot::shownPage() const
{
    return m_model.reachable().contains(m_model.page()) ? m_model.page() : Page::home;
}

QString IslandRoot::mainKey(Main main) const
{
    switch (main) {
    case Main::agentRequest:
        // A new request gets a fresh card with empty choices.
        return QStringLiteral("agent:") + m_parts.agent.firstRequest().value_or(QString());
    case Main::reminder: {
        const auto due = m_parts.reminders.due();
        return QStringLiteral("reminder:") + (due ? due->id : QString());
    }
    case Main::dropZones: {
        QString key = QStringLiteral("drop:");
        for (const auto& zone : IslandContent::dropZones(m_parts.conversion.takesFiles(), true, m_parts.agent.takesFiles()))
            key += zone.title;
        return key;
    }
    case Main::page:
        return QStringLiteral("page:") + IslandModel::rawValue(shownPage());
    default:
        return QStringLiteral("card:%1").arg(int(main));
    }
}

void IslandRoot::placeMascots()
{
    m_hanging->refresh();
    // The hanging figure sits below the open island; it keeps clicks only
    // within its own box.
    const QSize hang = m_hanging->sizeHint().expandedTo({1, 1});
    if (!m_hanging->place())
        m_hanging->setGeometry(QRect(QPoint(m_body->geometry().center().x() - hang.width() / 2, m_body->geometry().bottom() + 1), hang));
    m_hanging->raise();
    const QRect b = m_body->geometry();
    m_peeking->move(b.center().x() - MascotSlots::peekingWidth / 2,
                    b.top() + int(MascotSlots::peekingOffset(m_model.notchSize().height())));
    m_peeking->refresh();
    m_peeking->raise();
}

QRegion IslandRoot::figureRegion() const
{
    return m_hanging->figureRegion() + m_peeking->figureRegion();
}

QRect IslandRoot::reach() const
{
    return outline().boundingRect().toAlignedRect() | m_target.toAlignedRect() | figureRegion().boundingRect();
}

QRegion IslandRoot::passThroughRegion() const
{
    return m_peeking->figureRegion();
}

void IslandRoot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void IslandRoot::armMeetingEdge()
{
    // Time alone brings a meeting into the countdown: nothing reports it.
    const std::optional<QDateTime> start = m_parts.meetings.nextStart();
    const std::optional<qint64> ms = start && m_prefs.showMeetingCountdown()
                                         ? WingRules::msUntilMeetingChange(*start, QDateTime::currentDateTimeUtc())
                                         : std::nullopt;
    if (!ms) {
        m_meetingEdge->stop();
        return;
    }
    // A little after the moment, so that the rule sees it passed; long waits
    // are checked again on the way (the clock may jump).
    m_meetingEdge->start(int(std::min<qint64>(*ms + 20, 600'000)));
}

void IslandRoot::refresh()
{
    armMeetingEdge();
    const bool open = m_model.isOpen();
    const bool opening = open && !m_wasOpen;
    // Opening grows the island from 80 % out of the notch (the model says
    // "growing" until the animation takes over); at once under reduced
    // motion.
    if (opening && m_model.growing() && isVisible() && !Motion::reduceMotion()) {
        setGrow(growFrom);
        Motion::animate(this, "grow", 1.0, Motion::island());
    } else if (!open && m_grow != 1) {
        // Closing mid-way: the running growth stops at full size.
        Motion::animate(this, "grow", 1.0, MotionToken{});
    }
    const Main main = IslandContent::choose(inputs());
    const bool pages = main == Main::page;
    const double notchHeight = m_model.notchSize().height();

    const IslandWingFlags flags = m_controls.wingFlags();
    m_open = open;
    m_shoulder = IslandContent::shoulder(open, notchHeight, m_model.near() || flags.urgent || flags.activity || flags.ring);
    m_radius = IslandContent::bottomRadius(open, notchHeight);
    m_body->layout()->setContentsMargins(m_shoulder, 0, m_shoulder, 0);
    m_column->setVisible(open);
    m_wings->setVisible(!open);
    m_band->setVisible(open);
    m_escape->setEnabled(open && !m_parts.agent.firstRequest());
    for (QShortcut* key : std::as_const(m_pageKeys))
        key->setEnabled(open && pages);

    if (!open) {
        m_wings->refresh();
        relayout();
        update();
        return;
    }

    rebuildBand();
    const QString key = mainKey(main);
    if (key != m_mainKey || !m_mainWidget) {
        const bool swap = m_mainWidget && !opening && isVisible();
        if (m_mainWidget) {
            if (swap)
                ContentTransition::leave(m_mainWidget);
            m_columnLayout->removeWidget(m_mainWidget);
            m_mainWidget->hide();
            m_mainWidget->deleteLater();
        }
        m_main = main;
        m_mainKey = key;
        m_mainWidget = buildMain(main);
        m_columnLayout->insertWidget(m_tabs ? 1 : 0, m_mainWidget);
        m_mainWidget->show();
        if (swap)
            ContentTransition::enter(m_mainWidget, main == Main::agentRequest ? ContentTransition::Entry::slide
                                                                             : ContentTransition::Entry::scale);
    }
    const IslandNavigation navigation = m_prefs.islandNavigation();
    const bool tabsAbove = pages && navigation.placement == IslandNavigation::Placement::aboveTiles;
    const bool titles = navigation.labels != IslandNavigation::Labels::icons;
    if (tabsAbove && !m_tabs) {
        m_tabs = new IslandPageTabs(m_model, titles, IslandNavLayout::preferredTab,
                                    [this] { m_parts.shell.openSettings(SettingsPage::island); }, m_column);
        m_tabs->setObjectName(QStringLiteral("columnTabs"));
        m_columnLayout->insertWidget(0, m_tabs);
    } else if (!tabsAbove && m_tabs) {
        m_tabs->hide();
        m_tabs->deleteLater();
        m_tabs = nullptr;
    }
    if (m_tabs)
        static_cast<IslandPageTabs*>(m_tabs.data())->setShowsTitle(titles);
    refreshToastLine();
    if (opening && isVisible())
        ContentTransition::enter(m_column);
    relayout();
    update();
}

QWidget* IslandRoot::buildMain(Main main)
{
    switch (main) {
    case Main::dropZones:
        return dropZones();
    case Main::agentRequest:
        return m_parts.agent.requestCard(m_column);
    case Main::reminder:
        if (const auto due = m_parts.reminders.due())
            return new ReminderCard(*due, m_parts.reminders, m_column);
        break;
    case Main::screenshot:
        return m_parts.screenshot.card(m_column);
    case Main::assistant:
        return m_parts.assistant.card(m_column);
    case Main::zeru:
        return m_parts.conversion.card(m_column);
    case Main::page:
        return buildPage();
    }
    return new QWidget(m_column);
}

QWidget* IslandRoot::dropZones()
{
    DropZones::Actions actions;
    actions.endDropMode = [this](bool filesCame) {
        m_model.setDragging(false);
        if (!filesCame)
            m_model.show(IslandContent::nothingDroppedToast(), IslandContent::dropToastSeconds);
    };
    if (m_parts.conversion.takesFiles())
        actions.convert = [this](const QList<QUrl>& urls) { m_parts.conversion.load(urls); };
    actions.shelve = [this](const QList<QUrl>& urls) {
        m_parts.shelf.add(urls);
        m_model.show(Toast(QStringLiteral("tray.fill"), IslandContent::shelfToastText(urls.size())),
                     IslandContent::dropToastSeconds);
    };
    if (m_parts.agent.takesFiles()) {
        actions.agent = [this](const QList<QUrl>& urls) {
            m_parts.agent.addFiles(urls);
            m_model.show(Toast(QStringLiteral("sparkles"), QString::fromUtf8(IslandContent::agentToastText)),
                         IslandContent::dropToastSeconds);
            m_parts.mascot.say(QString::fromUtf8(IslandContent::agentSpokenLine));
        };
    }
    return new DropZones(actions, m_column);
}

// ---- pages ----------------------------------------------------------------------

QWidget* IslandRoot::buildPage()
{
    const Page page = shownPage();
    switch (page) {
    case Page::home:
    case Page::mac:
    case Page::ai:
    case Page::tools: return tilePage(page);
    case Page::today: return m_parts.today.page(m_column);
    case Page::claude: return m_parts.agent.page(m_column);
    case Page::files: return filesPage();
    case Page::downloads: return m_parts.downloads.page(m_column);
    case Page::assistant: return m_parts.assistant.page(m_column);
    }
    return tilePage(Page::home);
}

QWidget* IslandRoot::tilePage(Page page)
{
    TileCategory category = TileCategory::start;
    switch (page) {
    case Page::mac: category = TileCategory::mac; break;
    case Page::ai: category = TileCategory::ai; break;
    case Page::tools: category = TileCategory::tools; break;
    default: break;
    }
    return new TileStrip(category, m_prefs, m_model, m_parts.tiles, m_column);
}

QWidget* IslandRoot::filesPage()
{
    return new FilesPage(m_parts, m_prefs, [this](const QString& symbol, const QString& text) {
        m_model.show(Toast(symbol, text), 4);
    }, m_column);
}

// ---- band and toast line ------------------------------------------------------------

void IslandRoot::rebuildBand()
{
    delete m_band->layout();
    for (QWidget* child : m_band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    const double notchHeight = m_model.notchSize().height();
    m_band->setFixedHeight(int(IslandContent::bandHeight(notchHeight)));
    if (!showsPages())
        return;
    auto* row = new QHBoxLayout(m_band);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    const IslandNavigation navigation = m_prefs.islandNavigation();
    const double part = (IslandContent::openWidth(true) - 16 - m_model.notchSize().width()) / 2;
    if (navigation.placement == IslandNavigation::Placement::besideNotch) {
        const int pages = int(m_model.available().size());
        auto* tabs = new IslandPageTabs(m_model, false, IslandContent::minTabWidth(part, pages),
                                        [this] { m_parts.shell.openSettings(SettingsPage::island); }, m_band);
        tabs->setObjectName(QStringLiteral("bandTabs"));
        tabs->setFixedWidth(int(std::max(part, 0.0)));
        row->addWidget(tabs);
    } else {
        row->addSpacing(int(std::max(part, 0.0)));
    }
    row->addSpacing(int(m_model.notchSize().width()));
    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addStretch(1);
    if (navigation.showsDate) {
        const auto date = IslandContent::dateLabel(QDate::currentDate(), QLocale());
        auto* label = ContentStyle::text(date.text + (date.addsDot ? QStringLiteral(".") : QString()),
                                         TypeStyle::islandCaption(), Role::secondary, m_band);
        label->setObjectName(QStringLiteral("dateLabel"));
        right->addWidget(label);
    }
    if (navigation.showsSettings) {
        auto* gear = new IslandIconButton(QStringLiteral("gearshape"), QStringLiteral("Einstellungen"), 24, false, m_band);
        gear->setObjectName(QStringLiteral("settingsButton"));
        ControlAction::onClick(gear, [this] { m_parts.shell.openSettings(std::nullopt); });
        right->addWidget(gear);
    }
    row->addLayout(right);
}

void IslandRoot::refreshToastLine()
{
    auto* layout = m_toastLine->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (const auto toast = m_model.toast()) {
        layout->addWidget(new ToastRow(*toast, m_toastLine));
    } else if (m_prefs.islandKeepNotices()) {
        const QList<Toast> notices = m_model.notices().mid(0, IslandContent::noticeLines);
        for (const Toast& notice : notices) {
            auto* row = new ToastRow(notice, m_toastLine);
            row->setObjectName(QStringLiteral("notice"));
            layout->addWidget(row);
        }
    }
    m_toastLine->setVisible(layout->count() > 0);
    scheduleRelayout();
}
