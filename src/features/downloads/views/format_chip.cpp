#include "features/downloads/views/format_chip.h"

#include "ui/content_style.h"
#include "ui/control_action.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

namespace {

QFont chipFont()
{
    return ContentStyle::weighted(TypeStyle::islandCaption(), QFont::DemiBold);
}

constexpr int symbolSize = 11;

} // namespace

FormatChip::FormatChip(const QString& title, const QString& symbol, bool selected, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_selected(selected)
{
    setText(title);
    setObjectName(QStringLiteral("chip:") + title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The selected chip says so to assistive technology.
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(title);
    ControlAction::onClick(this, std::move(action));
    ContentStyle::onPaletteChange(this, [this] { update(); });
}

QSize FormatChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    int width = 16 + metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += symbolSize + 4;
    return {width, metrics.height() + 8};
}

void FormatChip::paintEvent(QPaintEvent*)
{
    const IslandPalette palette = islandPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, m_selected ? palette.cardHover : palette.field);
    if (m_selected) {
        p.setPen(QPen(palette.accent, 1));
        p.drawPath(capsule);
    }
    const QColor ink = m_selected ? palette.primaryText : palette.secondaryText;
    int x = 8;
    if (!m_symbol.isEmpty()) {
        const QPixmap icon = Symbols::icon(m_symbol, ink).pixmap(symbolSize, symbolSize);
        p.drawPixmap(x, (height() - symbolSize) / 2, icon);
        x += symbolSize + 4;
    }
    p.setFont(chipFont());
    p.setPen(ink);
    p.drawText(QRect(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
