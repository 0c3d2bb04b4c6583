#include "features/island/views/island_root_view.h"

#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_request_card.h"
#include "features/agent/views/claude_page.h"
#include "features/island/views/closed_wings.h"
#include "features/island/views/content_style.h"
#include "features/island/views/drop_zones.h"
#include "features/island/views/files_page.h"
#include "features/island/views/island_background.h"
#include "features/island/views/island_page_tabs.h"
#include "features/island/views/mascot_slots.h"
#include "features/island/views/page_placeholder.h"
#include "features/island/views/reminder_card.h"
#include "features/island/views/status_marks.h"
#include "features/calendar/calendar_service.h"
#include "features/today/today_store.h"
#include "features/today/views/today_view.h"
#include "ui/island_icon_button.h"
#include "ui/island_shape.h"
#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using ContentStyle::Role;
using IslandContent::Main;

namespace {

/// The island's body: paints the outline in the island's colour and holds
/// the band and the content column inside the shoulders.
class IslandBody final : public QWidget {
public:
    explicit IslandBody(QWidget* parent) : QWidget(parent) {}
    bool open = false;
    int shoulder = 0;
    int radius = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The panel leaves the open island to its content; this is the one
        // place that paints it.
        QPainter painter(this);
        IslandBackground::paint(painter, IslandBackground::outline(QRectF(rect()), radius, shoulder), open,
                                IslandBackground::currentLook());
    }
};

} // namespace

IslandRoot::IslandRoot(AgentStore& agent, IslandModel& model, Prefs& prefs, IslandFeeds feeds, QWidget* parent)
    : QWidget(parent), m_agent(agent), m_model(model), m_prefs(prefs), m_feeds(std::move(feeds))
{
    setObjectName(QStringLiteral("islandRoot"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new IslandBody(this);
    m_body->setObjectName(QStringLiteral("islandBody"));
    outer->addWidget(m_body, 0, Qt::AlignTop | Qt::AlignHCenter);
    outer->addStretch(1);

    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setSpacing(0);
    m_wings = new ClosedWings(m_agent, m_model, m_feeds, [this] { return wingFlags ? wingFlags() : IslandWingFlags{}; }, m_body);
    bodyLayout->addWidget(m_wings, 0, Qt::AlignTop | Qt::AlignHCenter);
    m_band = new QWidget(m_body);
    m_band->setObjectName(QStringLiteral("band"));
    bodyLayout->addWidget(m_band);
    m_column = new QWidget(m_body);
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

    m_hanging = new MascotSlot(MascotSlot::Kind::hanging, m_model, m_prefs, this);
    m_hanging->figure = m_feeds.hangingFigure;
    m_peeking = new MascotSlot(MascotSlot::Kind::peeking, m_model, m_prefs, this);
    m_peeking->figure = m_feeds.peekingFigure;

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, [this] {
        // A waiting request is answered, never dismissed with the island.
        if (m_model.isOpen() && m_agent.pending().isEmpty() && closeIsland)
            closeIsland();
    });
    for (int digit = 1; digit <= 9; ++digit) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, digit] {
            if (!showsPages())
                return;
            QStringList pages;
            for (IslandModel::Page p : m_model.available())
                pages << IslandModel::rawValue(p);
            if (const auto page = IslandContent::pageForDigit(digit, pages))
                if (const auto p = IslandModel::pageFrom(*page))
                    m_model.setPage(*p);
        });
        m_pageKeys.append(key);
    }

    for (auto signal : {&IslandModel::isOpenChanged, &IslandModel::draggingChanged, &IslandModel::pageChanged,
                        &IslandModel::notchSizeChanged, &IslandModel::nearChanged})
        connect(&m_model, signal, this, &IslandRoot::refresh);
    connect(&m_model, &IslandModel::toastChanged, this, &IslandRoot::refreshToastLine);
    connect(&m_model, &IslandModel::noticesChanged, this, &IslandRoot::refreshToastLine);
    connect(&m_agent, &AgentStore::pendingChanged, this, &IslandRoot::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &IslandRoot::refresh);
    connect(&m_prefs, &Prefs::islandNavigationChanged, this, &IslandRoot::refresh);
    connect(&m_prefs, &Prefs::islandKeepNoticesChanged, this, &IslandRoot::refreshToastLine);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, m_body, qOverload<>(&QWidget::update));
    refresh();
}

IslandContent::Inputs IslandRoot::inputs() const
{
    IslandContent::Inputs in;
    in.dragging = m_model.dragging();
    in.agentPending = !m_agent.pending().isEmpty();
    in.reminderDue = m_feeds.dueReminder && m_feeds.dueReminder().has_value();
    in.screenshot = m_feeds.screenshotWaiting && m_feeds.screenshotWaiting();
    in.assistantVisible = m_feeds.assistantVisible && m_feeds.assistantVisible();
    in.assistantModule = m_prefs.modules().contains(Module::assistant);
    in.zeruFiles = m_feeds.zeruHasFiles && m_feeds.zeruHasFiles();
    return in;
}

bool IslandRoot::showsPages() const
{
    return IslandContent::showsPages(inputs());
}

QString IslandRoot::mainKey(Main main) const
{
    switch (main) {
    case Main::agentRequest:
        // A new request gets a fresh card with empty choices.
        return QStringLiteral("agent:") + m_agent.pending().constFirst().id;
    case Main::reminder:
        return QStringLiteral("reminder:") + m_feeds.dueReminder()->id;
    case Main::dropZones:
        return QStringLiteral("drop:%1%2").arg(m_prefs.modules().contains(Module::zeru)).arg(m_prefs.modules().contains(Module::agent));
    case Main::page: {
        const IslandModel::Page page = m_model.reachable().contains(m_model.page()) ? m_model.page() : IslandModel::Page::home;
        return QStringLiteral("page:") + IslandModel::rawValue(page);
    }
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
    m_hanging->setGeometry(QRect(QPoint(m_body->geometry().center().x() - hang.width() / 2, m_body->geometry().bottom() + 1), hang));
    m_hanging->raise();
    const QRect b = m_body->geometry();
    m_peeking->move(b.center().x() - MascotSlots::peekingWidth / 2,
                    b.top() + int(MascotSlots::peekingOffset(m_model.notchSize().height())));
    m_peeking->refresh();
    m_peeking->raise();
}

void IslandRoot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMascots();
}

void IslandRoot::refresh()
{
    QTimer::singleShot(0, this, &IslandRoot::placeMascots);
    const bool open = m_model.isOpen();
    const IslandContent::Inputs in = inputs();
    const Main main = IslandContent::choose(in);
    const bool pages = main == Main::page;
    const double notchHeight = m_model.notchSize().height();

    auto* body = static_cast<IslandBody*>(m_body);
    const IslandWingFlags flags = wingFlags ? wingFlags() : IslandWingFlags{};
    body->open = open;
    body->shoulder = IslandContent::shoulder(open, notchHeight,
                                             m_model.near() || flags.urgent || flags.activity || flags.ring);
    body->radius = IslandContent::bottomRadius(open, notchHeight);
    body->layout()->setContentsMargins(body->shoulder, 0, body->shoulder, 0);
    m_column->setVisible(open);
    m_wings->setVisible(!open);
    m_band->setVisible(open);
    m_escape->setEnabled(open && m_agent.pending().isEmpty());
    for (QShortcut* key : std::as_const(m_pageKeys))
        key->setEnabled(open && pages);

    if (!open) {
        // The closed body: the notch, grown a little while the pointer is
        // near. The wings themselves are drawn by the closed-wings view.
        const QSizeF notch = m_model.notchSize();
        m_wings->refresh();
        const QSize wings = m_wings->sizeHint().expandedTo(notch.toSize());
        m_wings->setFixedSize(wings);
        m_body->setFixedSize(wings.width() + 2 * body->shoulder, wings.height());
        m_body->update();
        return;
    }

    m_body->setFixedWidth(IslandContent::openWidth(pages) + 2 * body->shoulder);
    m_body->setMinimumHeight(0);
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    rebuildBand();

    const QString key = mainKey(main);
    if (key != m_mainKey || !m_mainWidget) {
        if (m_mainWidget) {
            m_columnLayout->removeWidget(m_mainWidget);
            m_mainWidget->hide();
            m_mainWidget->deleteLater();
        }
        m_main = main;
        m_mainKey = key;
        m_mainWidget = buildMain(main);
        m_columnLayout->insertWidget(m_tabs ? 1 : 0, m_mainWidget);
        m_mainWidget->show();
    }
    const IslandNavigation navigation = m_prefs.islandNavigation();
    const bool tabsAbove = pages && navigation.placement == IslandNavigation::Placement::aboveTiles;
    if (tabsAbove && !m_tabs) {
        m_tabs = new IslandPageTabs(m_model, navigation.labels != IslandNavigation::Labels::icons, 28, m_column);
        m_tabs->setObjectName(QStringLiteral("columnTabs"));
        m_columnLayout->insertWidget(0, m_tabs);
    } else if (!tabsAbove && m_tabs) {
        m_tabs->deleteLater();
        m_tabs = nullptr;
    }
    if (m_tabs)
        static_cast<IslandPageTabs*>(m_tabs.data())->setShowsTitle(navigation.labels != IslandNavigation::Labels::icons);
    refreshToastLine();
    m_body->update();
    reportSize();
}

QWidget* IslandRoot::buildMain(Main main)
{
    switch (main) {
    case Main::dropZones: {
        DropZones::Actions actions;
        actions.endDropMode = [this] { m_model.setDragging(false); };
        actions.convert = [this](const QList<QUrl>& urls) {
            if (m_feeds.zeruLoad)
                m_feeds.zeruLoad(urls);
        };
        actions.shelve = [this](const QList<QUrl>& urls) {
            if (m_feeds.shelfAdd)
                m_feeds.shelfAdd(urls);
            m_model.show(Toast(QStringLiteral("tray.fill"), IslandContent::shelfToastText(urls.size())),
                         IslandContent::dropToastSeconds);
        };
        actions.agent = [this](const QList<QUrl>& urls) {
            m_agent.addFilesForClaude(urls);
            m_model.show(Toast(QStringLiteral("sparkles"), QString::fromUtf8(IslandContent::agentToastText)),
                         IslandContent::dropToastSeconds);
            if (m_feeds.mascotSay)
                m_feeds.mascotSay(QString::fromUtf8(IslandContent::agentSpokenLine));
        };
        return new DropZones(m_prefs.modules().contains(Module::zeru), m_prefs.modules().contains(Module::agent),
                             actions, m_column);
    }
    case Main::agentRequest:
        return new AgentRequestCard(m_agent.pending().constFirst(), m_agent, m_column);
    case Main::reminder:
        return new ReminderCard(*m_feeds.dueReminder(), m_column);
    case Main::screenshot:
        if (m_feeds.screenshotCard)
            return m_feeds.screenshotCard();
        break;
    case Main::assistant:
        if (m_feeds.assistantCard)
            return m_feeds.assistantCard();
        break;
    case Main::zeru:
        if (m_feeds.zeruPanel)
            return m_feeds.zeruPanel();
        break;
    case Main::page:
        return buildPage();
    }
    return new QWidget(m_column);
}

QWidget* IslandRoot::buildPage()
{
    const IslandModel::Page page = m_model.reachable().contains(m_model.page()) ? m_model.page() : IslandModel::Page::home;
    switch (page) {
    case IslandModel::Page::claude: {
        auto* view = new ClaudePage(m_agent, m_column);
        view->openPanel = [this] {
            if (m_feeds.showWindow)
                m_feeds.showWindow(QStringLiteral("agent"));
        };
        return view;
    }
    case IslandModel::Page::today:
        return new TodayView(TodayStore::shared(), CalendarService::shared(), true,
                             [](const QUrl& url) { QDesktopServices::openUrl(url); }, m_column);
    case IslandModel::Page::files: {
        auto* view = new FilesPage(m_feeds, m_prefs, m_column);
        view->toast = [this](const QString& symbol, const QString& text) { m_model.show(Toast(symbol, text), 4); };
        return view;
    }
    default:
        break;
    }
    if (m_feeds.pageView) {
        if (QWidget* view = m_feeds.pageView(IslandModel::rawValue(page)))
            return view;
    }
    return new PagePlaceholder(m_model.navigationTitle(page), IslandPageTabs::symbol(page), m_column);
}

void IslandRoot::rebuildBand()
{
    delete m_band->layout();
    for (QWidget* child : m_band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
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
        auto* tabs = new IslandPageTabs(m_model, false, IslandContent::minTabWidth(part, pages), m_band);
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
    const IslandNavigation& nav = navigation;
    if (nav.showsDate) {
        const auto date = IslandContent::dateLabel(QDate::currentDate(), QLocale());
        auto* label = ContentStyle::text(date.text + (date.addsDot ? QStringLiteral(".") : QString()),
                                         TypeStyle::islandCaption(), Role::secondary, m_band);
        label->setObjectName(QStringLiteral("dateLabel"));
        right->addWidget(label);
    }
    if (nav.showsSettings) {
        auto* gear = new IslandIconButton(QStringLiteral("gearshape"), QStringLiteral("Einstellungen"), 24, false, m_band);
        connect(gear, &QAbstractButton::clicked, this, [this] {
            if (m_feeds.showWindow)
                m_feeds.showWindow(QStringLiteral("settings"));
        });
        right->addWidget(gear);
    }
    row->addLayout(right);
}

void IslandRoot::refreshToastLine()
{
    auto* layout = m_toastLine->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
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
    if (m_model.isOpen())
        reportSize();
}

void IslandRoot::reportSize()
{
    // The width is fixed; the content decides the height, wrapped lines
    // included.
    m_body->setMinimumHeight(0);
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    const int height = m_body->layout()->totalHeightForWidth(m_body->width());
    m_body->setFixedHeight(height > 0 ? height : m_body->sizeHint().height());
    const int shoulder = static_cast<IslandBody*>(m_body)->shoulder;
    const QSizeF measured(m_body->width() - 2 * shoulder, m_body->height());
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
