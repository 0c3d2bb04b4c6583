#include "features/usage/views/usage_ring.h"

#include "features/usage/rules/usage_tile_rules.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QPainter>

#include <cmath>

using namespace UsageTileRules;

namespace {

constexpr double lineWidth = 8;

QColor segmentColor(int rank, bool other)
{
    const IslandPalette palette = islandPalette();
    return other ? palette.cardHover : withOpacity(palette.accent, rankOpacity(rank));
}

} // namespace

UsageRing::UsageRing(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("usageRing"));
    setFixedSize(64, 64);
    setAccessibleName(QStringLiteral("Verbrauch der KI-Modelle, 7 Tage"));
    setAccessibleDescription(accessibleValue(m_report));
}

void UsageRing::setReport(const UsageReport& report)
{
    if (report == m_report)
        return;
    m_report = report;
    setAccessibleDescription(accessibleValue(m_report));
    update();
}

QString UsageRing::centreText() const
{
    const qint64 total = m_report.total();
    if (total < 1 || m_report.models.isEmpty())
        return {};
    const auto percent = wholePercent(double(m_report.models.first().tokens) / double(total) * 100);
    return QString::number(percent.value_or(0)) + QStringLiteral(" %");
}

void UsageRing::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const IslandPalette palette = islandPalette();
    const QRectF ring = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    p.setPen(QPen(palette.cardHover, lineWidth));
    p.drawEllipse(ring);
    if (m_report.total() < 1) {
        Symbols::icon(QStringLiteral("chart.pie"), palette.tertiaryText).paint(&p, rect().adjusted(20, 20, -20, -20));
        return;
    }
    const QList<Segment> all = segments(m_report);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Segment& s = all[i];
        const double end = visibleEnd(s);
        if (end <= s.start)
            continue;
        QPen pen(segmentColor(int(i), !s.model), lineWidth);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // Qt angles run counter-clockwise from three o'clock in 1/16°; the
        // ring starts at the top and runs clockwise.
        const int startAngle = int((90 - s.start * 360) * 16);
        const int span = int(-(end - s.start) * 360 * 16);
        p.drawArc(ring, startAngle, span);
    }
    if (m_report.models.isEmpty())
        return;
    QFont title = TypeStyle::islandTitle();
    title.setStyleHint(QFont::Monospace);
    p.setPen(palette.primaryText);
    p.setFont(title);
    const QFontMetrics titleMetrics(title);
    const QRect top(0, height() / 2 - titleMetrics.height() + 2, width(), titleMetrics.height());
    p.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, centreText());
    const QFont micro = TypeStyle::islandMicroNumber();
    p.setFont(micro);
    p.setPen(palette.tertiaryText);
    const QFontMetrics microMetrics(micro);
    p.drawText(QRect(0, height() / 2 + 2, width(), microMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, modelText());
}

QString UsageRing::modelText()
{
    if (m_report.models.isEmpty())
        return {};
    const QFontMetrics metrics(TypeStyle::islandMicroNumber());
    // The name stands below the middle, inside the ring: as wide as the
    // ring's inside is where the name's line ends.
    const double inside = width() / 2.0 - lineWidth;
    const double below = 2 + metrics.height();
    const int room = below < inside ? int(2 * std::sqrt(inside * inside - below * below)) : 0;
    const QStringList names = ringNames(m_report.models.first().model);
    for (const QString& name : names) {
        if (metrics.horizontalAdvance(name) <= room)
            return name;
    }
    return TextFit::elided(this, names.constLast(), metrics, room);
}
