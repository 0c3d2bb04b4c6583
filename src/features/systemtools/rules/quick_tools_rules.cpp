#include "features/systemtools/rules/quick_tools_rules.h"

#include "features/island/tiles/rules/converter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QuickToolsRules {

QPoint placement(const QPoint& pointer, const QRect& visible, const QSize& size)
{
    const int minX = visible.x();
    const int minY = visible.y();
    const int maxX = visible.x() + visible.width();
    const int maxY = visible.y() + visible.height();
    const int x = std::min(std::max(minX, maxX - size.width()), std::max(minX, pointer.x() - size.width() / 2));
    const int y = std::min(std::max(minY, maxY - size.height()), std::max(minY, pointer.y() - size.height() / 2));
    return {x, y};
}

QPointF radialCentre(int k, const QSizeF& area)
{
    const double theta = k * std::numbers::pi / 4 - std::numbers::pi / 2;
    return {area.width() / 2 + 148 * std::cos(theta), area.height() / 2 + 128 * std::sin(theta)};
}

std::optional<QString> conversion(const QString& query)
{
    const std::optional<Converter::Query> parsed = Converter::parse(query);
    if (!parsed || parsed->kind != Converter::Query::Kind::unit)
        return std::nullopt;
    const std::optional<double> value = Converter::convertUnit(parsed->value, parsed->from, parsed->to);
    if (!value)
        return std::nullopt;
    return Converter::format(*value, false) + QLatin1Char(' ') + Converter::label(parsed->to);
}

Submit submit(const Candidates& c)
{
    if (c.conversion)
        return Submit::conversion;
    if (c.calculation)
        return Submit::calculation;
    if (c.favorites)
        return Submit::favorite;
    if (c.apps)
        return Submit::app;
    if (c.files)
        return Submit::file;
    if (c.windows)
        return Submit::window;
    return Submit::nothing;
}

QString formatNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::abs(value);
    if (magnitude >= 1e15 || magnitude < 1e-6)
        return QString::number(value, 'g', 12);
    QString text = QString::number(value, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace QuickToolsRules
