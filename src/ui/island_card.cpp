#include "ui/island_card.h"

#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/motion.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

IslandCard::IslandCard(int width, int height, QWidget* parent)
    : QWidget(parent), m_width(width), m_height(height)
{
    setAttribute(Qt::WA_Hover);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

void IslandCard::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->show();
    }
    relayout();
}

void IslandCard::setCardWidth(int width)
{
    m_width = width;
    relayout();
}

void IslandCard::setCardHeight(int height)
{
    m_height = height;
    relayout();
}

void IslandCard::setGlow(const QColor& glow)
{
    m_glow = glow;
    update();
}

bool IslandCard::wide() const
{
    if (m_wide)
        return true;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        const QVariant flag = w->property("tileWide");
        if (flag.isValid())
            return flag.toBool();
    }
    return false;
}

void IslandCard::setWide(bool wide)
{
    m_wide = wide;
    relayout();
}

void IslandCard::setHoverProgress(double value)
{
    m_hover = value;
    update();
}

int IslandCard::frameWidth(int width, bool wide) { return wide ? std::max(width, wideMinimum) : width; }

void IslandCard::relayout()
{
    const int w = frameWidth(m_width, wide());
    setFixedSize(w, m_height);
    if (m_content) {
        const QSize room(std::max(0, w - 2 * inset), std::max(0, m_height - 2 * inset));
        const QSize hint = m_content->sizeHint().isValid() ? m_content->sizeHint().boundedTo(room) : room;
        const bool fills = m_content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        m_content->setGeometry(inset, inset, fills ? room.width() : hint.width(),
                               (m_content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) ? room.height()
                                                                                                    : hint.height());
    }
    update();
}

void IslandCard::paint(QPainter& painter, const QRectF& rect, const QColor& glow, double hover)
{
    const IslandSurface surface = IslandSurface::current(IslandSurfaceTone::plain);
    const QPainterPath shape = IslandSurface::defaultShape(rect, radius);
    surface.paintFill(painter, shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (glow.isValid()) {
        QRadialGradient gradient(rect.topLeft(), glowRadius);
        gradient.setColorAt(0, withOpacity(glow, 0.35));
        QColor clear = glow;
        clear.setAlpha(0);
        gradient.setColorAt(1, clear);
        painter.fillPath(shape, gradient);
    }
    if (hover > 0)
        painter.fillPath(shape, withOpacity(islandPalette().cardHover, hover));
    painter.restore();
    surface.paintHairline(painter, shape);
}

void IslandCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_glow, m_hover);
}

void IslandCard::enterEvent(QEnterEvent* event)
{
    Motion::animate(this, "hoverProgress", 1.0, Motion::quick());
    QWidget::enterEvent(event);
}

void IslandCard::leaveEvent(QEvent* event)
{
    Motion::animate(this, "hoverProgress", 0.0, Motion::quick());
    QWidget::leaveEvent(event);
}

void IslandCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        relayout();
    QWidget::changeEvent(event);
}

bool IslandCard::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}
