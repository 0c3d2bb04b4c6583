#include "features/island/tiles/tile_strip.h"

#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/rules/island_content.h"
#include "features/island/island_parts.h"
#include "ui/content_style.h"
#include "ui/island_background.h"
#include "features/island/views/tile_arrange_view.h"
#include "ui/control_action.h"
#include "ui/island_card.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/type_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace TileStripRules;

namespace {

/// The edge over tiles that scroll out of view: soft at first, then solid
/// where the arrow stands.
class EdgeFade final : public QWidget {
public:
    EdgeFade(bool leading, QWidget* parent) : QWidget(parent), m_leading(leading)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The open island's own surface (in glass too, where the palette's
        // background is clear), opaque: nothing of a tile shows through
        // under the arrow.
        QColor solid = IslandBackground::fill(true, IslandBackground::currentLook());
        solid.setAlpha(255);
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient gradient(0, 0, width(), 0);
        const double soft = double(TileStrip::fadeWidth) / std::max(width(), 1);
        if (m_leading) {
            gradient.setColorAt(0, solid);
            gradient.setColorAt(1 - soft, solid);
            gradient.setColorAt(1, clear);
        } else {
            gradient.setColorAt(0, clear);
            gradient.setColorAt(soft, solid);
            gradient.setColorAt(1, solid);
        }
        QPainter(this).fillRect(rect(), gradient);
    }

private:
    bool m_leading;
};

/// The 2-point line that shows where in the row the view is.
class ScrollLine final : public QWidget {
public:
    explicit ScrollLine(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(2);
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ScrollFacts facts;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const IslandPalette p = islandPalette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.cardHover);
        painter.drawRoundedRect(QRectF(rect()), 1, 1);
        // The thumb follows the strip's own width, which is the frame's.
        const Thumb t = thumb(facts.offset, facts.content, facts.frame);
        const double scale = facts.frame > 0 ? width() / facts.frame : 1;
        painter.setBrush(p.tertiaryText);
        painter.drawRoundedRect(QRectF(t.x * scale, 0, t.width * scale, 2), 1, 1);
    }
};

} // namespace

TileStrip::TileStrip(TileCategory category, Prefs& prefs, IslandModel& model, const TileFactory& factory, QWidget* parent)
    : QWidget(parent), m_category(category), m_prefs(prefs), m_model(model), m_factory(factory)
{
    setObjectName(QStringLiteral("tileStrip:") + category.rawValue());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tileRow"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFixedHeight(tileHeight);
    ContentStyle::scrollArea(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(spacing);
    m_rowLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll->setWidget(m_row);
    m_row->installEventFilter(this);
    column->addWidget(m_scroll);
    m_line = new ScrollLine(this);
    m_line->setObjectName(QStringLiteral("scrollLine"));
    column->addWidget(m_line);
    // Given more height than row and line need, both stay at the top: the
    // row must not move when the line comes or goes.
    column->addStretch(1);

    m_leftFade = new EdgeFade(true, this);
    m_rightFade = new EdgeFade(false, this);
    m_left = new IslandIconButton(QStringLiteral("chevron.left"), QStringLiteral("Weitere Kacheln links"), 24, false, this);
    m_right = new IslandIconButton(QStringLiteral("chevron.right"), QStringLiteral("Weitere Kacheln rechts"), 24, false, this);
    ControlAction::onClick(m_left, [this] { page(-1); });
    ControlAction::onClick(m_right, [this] { page(+1); });
    m_done = new IslandPillButton(QStringLiteral("Fertig"), IslandPillButton::Kind::primary, this);
    m_done->setObjectName(QStringLiteral("done"));
    ControlAction::onClick(m_done, [this] { m_model.setArranging(false); });

    QScrollBar* bar = m_scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        // The user's own scrolling moves the position; paging set it already.
        if ((!m_paging || m_paging->state() != QAbstractAnimation::Running) && !m_tiles.isEmpty()) {
            const int index = tileAt(scrollOffset(), tileStarts());
            if (index >= 0)
                m_position = m_tiles.at(index);
        }
        refreshEdges();
    });
    connect(bar, &QScrollBar::rangeChanged, this, &TileStrip::refreshEdges);
    for (auto signal : {&Prefs::tileOrderChanged, &Prefs::tilesOnChanged, &Prefs::wideTilesChanged, &Prefs::modulesChanged})
        connect(&m_prefs, signal, this, &TileStrip::rebuild);
    connect(&m_model, &IslandModel::arrangingChanged, this, &TileStrip::refreshEdges);
    ContentStyle::onPaletteChange(this, [this] {
        m_leftFade->update();
        m_rightFade->update();
        m_line->update();
    });
    rebuild();
}

void TileStrip::rebuild()
{
    for (QWidget* w : std::as_const(m_tileWidgets)) {
        m_rowLayout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    m_tileWidgets.clear();
    if (m_hint) {
        m_rowLayout->removeWidget(m_hint);
        m_hint->deleteLater();
        m_hint = nullptr;
    }
    m_tiles = m_factory.buildable(m_prefs.visibleTiles(m_category));
    for (TileKind kind : std::as_const(m_tiles)) {
        // The wide flag reaches the tile's card through this holder.
        auto* holder = new QWidget(m_row);
        holder->setObjectName(QStringLiteral("tile:") + kind.rawValue());
        holder->setProperty("tileWide", m_prefs.wideTiles().contains(kind));
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        QWidget* content = m_factory.view(kind);
        holderLayout->addWidget(new TileArrange(kind, m_tiles, m_prefs, m_model, content, holder));
        m_rowLayout->addWidget(holder, 0, Qt::AlignTop);
        m_tileWidgets.append(holder);
    }
    if (m_tiles.isEmpty()) {
        auto* card = new IslandCard(312, tileHeight, m_row);
        card->setObjectName(QStringLiteral("hintCard"));
        auto* text = ContentStyle::text(QStringLiteral("Keine Kacheln eingeschaltet. Wähle sie in den Einstellungen unter Insel."),
                                        TypeStyle::islandBody(), ContentStyle::Role::secondary);
        text->setWordWrap(true);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        card->setContent(text);
        m_rowLayout->addWidget(card, 0, Qt::AlignTop);
        m_hint = card;
    }
    if (m_position && !m_tiles.contains(*m_position))
        m_position.reset();
    m_row->adjustSize();
    refreshEdges();
}

QList<double> TileStrip::tileStarts() const
{
    QList<double> starts;
    for (QWidget* w : m_tileWidgets)
        starts.append(w->x());
    return starts;
}

int TileStrip::scrollOffset() const { return m_scroll->horizontalScrollBar()->value(); }

void TileStrip::setScrollOffset(int offset) { m_scroll->horizontalScrollBar()->setValue(offset); }

ScrollFacts TileStrip::facts() const
{
    return {double(scrollOffset()), double(m_row->width()), double(m_scroll->viewport()->width())};
}

void TileStrip::page(int direction)
{
    const int current = m_position ? int(m_tiles.indexOf(*m_position)) : -1;
    const auto target = TileStripRules::page(direction, current, m_position.has_value(), int(m_tiles.size()));
    if (!target)
        return;
    m_position = m_tiles.at(*target);
    const int x = std::min(m_tileWidgets.at(*target)->x(), m_scroll->horizontalScrollBar()->maximum());
    m_paging = Motion::animate(this, "scrollOffset", x, Motion::quick());
}

void TileStrip::refreshEdges()
{
    const ScrollFacts f = facts();
    const Edges e = edges(f);
    m_model.setAtLeadingEdge(e.leading);
    m_model.setAtTrailingEdge(e.trailing);
    const bool over = overflow(f.content, f.frame);
    // In either style: the arrow stands on its fade, never on a tile's text.
    m_leftFade->setVisible(over && moreOnLeft(f.offset));
    m_rightFade->setVisible(over && moreOnRight(f.offset, f.frame, f.content));
    m_left->setVisible(over && moreOnLeft(f.offset));
    m_right->setVisible(over && moreOnRight(f.offset, f.frame, f.content));
    m_line->setVisible(over);
    static_cast<ScrollLine*>(m_line)->facts = f;
    m_line->QWidget::update();
    m_done->setVisible(m_model.arranging());
    place();
}

void TileStrip::place()
{
    const QRect area = m_scroll->geometry();
    m_leftFade->setGeometry(area.left(), area.top(), fadeReach, area.height());
    m_rightFade->setGeometry(area.right() - fadeReach + 1, area.top(), fadeReach, area.height());
    const int y = area.top() + (area.height() - arrowSize) / 2;
    m_left->setGeometry(area.left() + arrowInset, y, arrowSize, arrowSize);
    m_right->setGeometry(area.right() - arrowInset - arrowSize + 1, y, arrowSize, arrowSize);
    const QSize done = m_done->sizeHint();
    m_done->setGeometry(width() - 4 - done.width(), 4, done.width(), done.height());
    for (QWidget* w : {static_cast<QWidget*>(m_leftFade), static_cast<QWidget*>(m_rightFade),
                       static_cast<QWidget*>(m_left), static_cast<QWidget*>(m_right), static_cast<QWidget*>(m_done)})
        w->raise();
}

QSize TileStrip::sizeHint() const
{
    return {IslandContent::openWidth(true) - 16, QWidget::sizeHint().height()};
}

void TileStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshEdges();
}

bool TileStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_row && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QMetaObject::invokeMethod(this, &TileStrip::refreshEdges, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
