#include "features/island/views/island_page_tabs.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/control_action.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/symbols.h"

using Page = IslandModel::Page;

namespace {

class PageTab final : public QAbstractButton {
public:
    PageTab(IslandModel& model, Page page, bool showsTitle, double minWidth, QWidget* parent)
        : QAbstractButton(parent), m_model(model), m_page(page), m_showsTitle(showsTitle), m_minWidth(minWidth)
    {
        setCursor(Qt::PointingHandCursor);
        const QString title = model.navigationTitle(page);
        setToolTip(title);
        setAccessibleName(title);
        setCheckable(true);
        ControlAction::onClick(this, [this] {
            // The same page again still counts as an assignment.
            setChecked(m_model.page() == m_page);
            m_model.setPage(m_page);
        });
        refresh();
    }

    void refresh()
    {
        const bool selected = m_model.page() == m_page;
        setChecked(selected);
        const IslandNavigation nav = m_model.navigation ? m_model.navigation() : IslandNavigation();
        m_name = IslandPageTabs::showsName(m_showsTitle, nav.labels, selected);
        QFont f = font();
        f.setPointSize(11);
        f.setWeight(QFont::DemiBold);
        const int inset = m_name && selected ? 8 : 0;
        int width = static_cast<int>(m_minWidth);
        if (m_name) {
            const int text = QFontMetrics(f).horizontalAdvance(m_model.navigationTitle(m_page));
            width = std::max(width, inset * 2 + IslandPageTabs::symbolPointSize(m_minWidth) + 4 + text);
            setMinimumWidth(width);
            setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            setFixedWidth(width);
        }
        setFixedHeight(24);
        updateGeometry();
        update();
    }

protected:
    QSize sizeHint() const override { return {minimumWidth(), 24}; }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pill behind the selected tab is the row's, so it can glide.
        const bool selected = isChecked();
        const IslandPalette palette = islandPalette();
        const QColor fg = selected ? palette.primaryText : palette.secondaryText;
        const int symbolSize = IslandPageTabs::symbolPointSize(m_minWidth) + 3;
        const int inset = m_name && selected ? 8 : 0;
        int x = m_name ? inset : (width() - symbolSize) / 2;
        const QRect iconRect(x, (height() - symbolSize) / 2, symbolSize, symbolSize);
        p.drawPixmap(iconRect, Symbols::pixmap(IslandPageTabs::symbol(m_page), symbolSize, fg, devicePixelRatioF()));
        if (m_name) {
            QFont f = font();
            f.setPointSize(11);
            f.setWeight(QFont::DemiBold);
            p.setFont(f);
            p.setPen(fg);
            x += symbolSize + 4;
            p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       m_model.navigationTitle(m_page));
        }
    }

private:
    IslandModel& m_model;
    Page m_page;
    bool m_showsTitle;
    double m_minWidth;
    bool m_name = false;
};

} // namespace

IslandPageTabs::IslandPageTabs(IslandModel& model, bool showsTitle, double minWidth,
                               std::function<void()> openNavigationSettings, QWidget* parent)
    : QWidget(parent), m_model(model), m_showsTitle(showsTitle), m_minWidth(minWidth),
      m_openNavigationSettings(std::move(openNavigationSettings))
{
    setAccessibleName(QStringLiteral("Seite"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    connect(&model, &IslandModel::pageChanged, this, [this] {
        const auto tabs = findChildren<QAbstractButton*>();
        for (QAbstractButton* b : tabs)
            static_cast<PageTab*>(b)->refresh();
        placePill(true);
    });
    connect(&model, &IslandModel::pagesChanged, this, &IslandPageTabs::rebuild);
    rebuild();
}

QString IslandPageTabs::symbol(Page page)
{
    switch (page) {
    case Page::home: return QStringLiteral("house.fill");
    case Page::mac: return QStringLiteral("macbook");
    case Page::ai: return QStringLiteral("chart.pie.fill");
    case Page::tools: return QStringLiteral("wrench.and.screwdriver.fill");
    case Page::today: return QStringLiteral("sun.max.fill");
    case Page::claude: return QStringLiteral("sparkles");
    case Page::files: return QStringLiteral("tray.fill");
    case Page::downloads: return QStringLiteral("arrow.down.circle.fill");
    case Page::assistant: return QStringLiteral("bubble.left.fill");
    }
    return QString();
}

QColor IslandPageTabs::pillColor()
{
    const IslandTheme& theme = IslandTheme::shared();
    const IslandPalette palette = theme.palette();
    if (theme.style() == IslandStyle::glass || palette.scheme == IslandPalette::Scheme::dark)
        return palette.cardHover;
    return palette.card;
}

bool IslandPageTabs::showsName(bool showsTitle, IslandNavigation::Labels labels, bool selected)
{
    if (!showsTitle || labels == IslandNavigation::Labels::icons)
        return false;
    return selected || labels == IslandNavigation::Labels::all;
}

void IslandPageTabs::setMinWidth(double minWidth)
{
    if (m_minWidth == minWidth)
        return;
    m_minWidth = minWidth;
    rebuild();
}

void IslandPageTabs::setShowsTitle(bool showsTitle)
{
    if (m_showsTitle == showsTitle)
        return;
    m_showsTitle = showsTitle;
    rebuild();
}

void IslandPageTabs::rebuild()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A tab may be rebuilt from within its own click; until it goes it
            // answers to no page.
            w->setObjectName(QString());
            w->setParent(nullptr);
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<Page> pages = m_model.available();
    for (Page p : pages) {
        auto* t = new PageTab(m_model, p, m_showsTitle, m_minWidth, this);
        t->setObjectName(IslandModel::rawValue(p));
        row->addWidget(t);
    }
    if (m_showsTitle)
        setFixedWidth(row->sizeHint().width());
    else
        setMaximumWidth(QWIDGETSIZE_MAX);
    placePill(false);
}

QWidget* IslandPageTabs::tab(Page page) const
{
    return findChild<QWidget*>(IslandModel::rawValue(page), Qt::FindDirectChildrenOnly);
}

void IslandPageTabs::setPill(const QRectF& pill)
{
    if (pill == m_pill)
        return;
    m_pill = pill;
    update();
}

void IslandPageTabs::placePill(bool glide)
{
    // The tabs take their new widths first (a name moves with the selection).
    if (layout())
        layout()->activate();
    const QWidget* selected = tab(m_model.page());
    const QRectF target = selected ? QRectF(selected->geometry()) : QRectF();
    if (!glide || m_pill.isEmpty() || target.isEmpty() || !isVisible()) {
        // Placed, not moved: any glide on its way ends here.
        Motion::animate(this, "pill", target, MotionToken{});
        return;
    }
    m_glide = Motion::animate(this, "pill", target, Motion::island());
}

void IslandPageTabs::paintEvent(QPaintEvent*)
{
    if (m_pill.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(m_pill, m_pill.height() / 2.0, m_pill.height() / 2.0);
    p.fillPath(pill, pillColor());
}

void IslandPageTabs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size moves the tabs; a glide on its way keeps going.
    if (!m_glide || m_glide->state() != QAbstractAnimation::Running)
        placePill(false);
}

void IslandPageTabs::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_openNavigationSettings) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("Navigation anpassen…"), this, [this] { m_openNavigationSettings(); });
    menu.exec(event->globalPos());
}
