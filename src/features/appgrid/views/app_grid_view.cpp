#include "features/appgrid/views/app_grid_view.h"

#include "features/nowplaying/now_playing.h"
#include "ui/content_style.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int cellWidth = 112;
constexpr int spacing = 20;
constexpr int iconSize = 72;
// Two lines of the names' 13 px font.
constexpr int nameHeight = 40;

QIcon appIcon(const QString& name)
{
    // The theme's generic program icon, else the program's own symbol.
    static const QIcon fallback = AppGridView::gridIcon(QIcon::fromTheme(
        QStringLiteral("application-x-executable"), Symbols::icon(QStringLiteral("app"), QColor(230, 230, 235))));
    if (name.isEmpty())
        return fallback;
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? AppGridView::gridIcon(QIcon(name)) : fallback;
    return AppGridView::gridIcon(QIcon::fromTheme(name, fallback));
}

} // namespace

QIcon AppGridView::gridIcon(const QIcon& icon)
{
    const QSize cell(iconSize, iconSize);
    const QSize have = icon.actualSize(cell);
    if (have.isEmpty() || (have.width() >= iconSize || have.height() >= iconSize))
        return icon;
    // A theme with only small sizes of an icon: drawn as small, it would
    // stand in the corner of its cell, apart from its neighbours' line.
    return QIcon(icon.pixmap(have).scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

AppGridView::AppGridView(QList<AppEntry> apps, NowPlaying& music, std::function<void()> dismiss,
                         std::function<void(const AppEntry&)> start, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_apps(std::move(apps)),
      m_music(music), m_dismiss(std::move(dismiss)), m_start(std::move(start))
{
    setWindowTitle(QStringLiteral("App-Raster"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 60, 80, 60);
    layout->setSpacing(spacing);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Apps suchen"));
    m_search->setFixedWidth(320);
    m_search->setClearButtonEnabled(true);
    // On the grid's backdrop, which is black in every island style.
    ContentStyle::fieldOnBlack(m_search);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addStretch(1);
    top->addWidget(m_search);
    m_playing = new QPushButton;
    ContentStyle::buttonOnBlack(m_playing);
    // The grid lies on black in every appearance: its symbols stay white.
    Symbols::setIcon(m_playing, QStringLiteral("music.note"), Symbols::Ink::fixed(IslandPalette::notch().primaryText));
    m_playing->setAutoDefault(false);
    // Tab from the search field reaches it; the grid takes no focus.
    m_playing->setFocusPolicy(Qt::TabFocus);
    top->addWidget(m_playing);
    top->addStretch(1);
    layout->addLayout(top);

    m_grid = new QListWidget;
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setUniformItemSizes(true);
    // Names of two lines: "mpv Media Player" whole, a longer one cut on its second.
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->setIconSize(QSize(iconSize, iconSize));
    m_grid->setGridSize(QSize(cellWidth + spacing, iconSize + 8 + nameHeight + spacing));
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: white; font-size: 13px; }"));
    m_grid->viewport()->setAutoFillBackground(false);
    m_grid->viewport()->installEventFilter(this);
    fill();
    layout->addWidget(m_grid, 1);

    // Escape closes from wherever the focus is.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { m_dismiss(); });
    connect(m_search, &QLineEdit::textChanged, this, &AppGridView::applyQuery);
    connect(m_search, &QLineEdit::returnPressed, this, &AppGridView::submit);
    connect(m_playing, &QPushButton::clicked, this, [this] {
        // The launcher goes first, so the player comes up over nothing.
        m_dismiss();
        m_music.openPlayer();
    });
    connect(&m_music, &NowPlaying::trackChanged, this, &AppGridView::refreshMusic);
    refreshMusic();
    connect(m_grid, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_grid->row(item);
        if (row >= 0 && row < m_apps.size())
            m_start(m_apps.at(row));
    });
}

void AppGridView::fill()
{
    m_grid->clear();
    for (const AppEntry& app : std::as_const(m_apps)) {
        auto icon = m_icons.constFind(app.iconName);
        if (icon == m_icons.constEnd())
            icon = m_icons.insert(app.iconName, appIcon(app.iconName));
        auto* item = new QListWidgetItem(*icon, shownName(app.name));
        item->setToolTip(app.name);
        item->setData(Qt::AccessibleTextRole, app.name);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setSizeHint(QSize(cellWidth, iconSize + 8 + nameHeight));
        m_grid->addItem(item);
    }
}

QString AppGridView::shownName(const QString& name)
{
    // Two lines of the cell: a longer name is cut on its second.
    QFont font = m_grid->font();
    font.setPixelSize(13);
    const int width = cellWidth - 8;
    const auto lines = TextFit::wrap(name, font, width);
    if (lines.size() <= 2)
        return name;
    const QString first = name.mid(lines.at(0).first, lines.at(0).second).trimmed();
    const QString rest = name.mid(lines.at(1).first).trimmed();
    return first + QLatin1Char('\n') + TextFit::elided(m_grid, rest, QFontMetrics(font), width);
}

void AppGridView::setApps(QList<AppEntry> apps)
{
    if (apps == m_apps)
        return;
    m_apps = std::move(apps);
    fill();
}

void AppGridView::reset()
{
    m_search->clear();
    applyQuery(QString());
}

void AppGridView::refreshMusic()
{
    // Titles come from other programs: shown as plain text on one line.
    const QString title = m_music.title().simplified();
    m_playing->setText(nowPlayingText(title));
    m_playing->setAccessibleName(nowPlayingText(title));
    m_playing->setVisible(m_music.hasTrack() && !title.isEmpty());
}

void AppGridView::focusSearch()
{
    activateWindow();
    m_search->setFocus(Qt::OtherFocusReason);
}

QList<AppEntry> AppGridView::filtered() const
{
    QList<AppEntry> out;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (!m_grid->item(i)->isHidden())
            out << m_apps.at(i);
    }
    return out;
}

void AppGridView::applyQuery(const QString& query)
{
    // Case does not count; the query is used as typed.
    for (int i = 0; i < m_grid->count(); ++i)
        m_grid->item(i)->setHidden(!m_apps.at(i).name.contains(query, Qt::CaseInsensitive));
    m_grid->verticalScrollBar()->setValue(0);
}

void AppGridView::submit()
{
    const QList<AppEntry> shown = filtered();
    if (!shown.isEmpty())
        m_start(shown.first());
}

void AppGridView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_dismiss();
}

bool AppGridView::eventFilter(QObject* watched, QEvent* event)
{
    // A click between the cells is a click on the backdrop.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!m_grid->indexAt(press->position().toPoint()).isValid()) {
            m_dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppGridView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter p(this);
    p.fillRect(rect(), QColor(18, 18, 22, 225));
}
