#include "features/windowtools/rules/window_tool_rules.h"

#include <QRegularExpression>

#include <cmath>

namespace WindowToolRules {

std::optional<LinaraMath::Snap> edge(const QPointF& p, const QRectF& s, double t)
{
    const QRectF grown = s.normalized().adjusted(-t, -t, t, t);
    // Minimum edges belong to the rectangle, maximum edges do not.
    const bool inside = p.x() >= grown.left() && p.x() < grown.right() && p.y() >= grown.top() && p.y() < grown.bottom();
    if (!inside)
        return std::nullopt;
    const QRectF n = s.normalized();
    if (std::abs(p.y() - n.top()) <= t)
        return LinaraMath::Snap::full;
    if (std::abs(p.x() - n.left()) <= t)
        return LinaraMath::Snap::left;
    if (std::abs(p.x() - n.right()) <= t)
        return LinaraMath::Snap::right;
    return std::nullopt;
}

std::optional<int> nextIndex(std::optional<int> current, int count)
{
    if (count <= 0)
        return std::nullopt;
    if (!current || *current < 0 || *current >= count || *current == count - 1)
        return 0;
    return *current + 1;
}

QString folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

bool matches(const QString& query, const QString& app, const QString& title)
{
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = query.split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString searched = folded(app + QLatin1Char(' ') + title);
    for (const QString& word : words) {
        if (!searched.contains(folded(word)))
            return false;
    }
    return true;
}

QSet<QString> excludedIdentifiers(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]"));
    QSet<QString> out;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.insert(trimmed);
    }
    return out;
}

QRectF movedToNextDisplay(const QRectF& f, const QRectF& a, const QRectF& b)
{
    const double sx = a.width() == 0 ? 1 : b.width() / a.width();
    const double sy = a.height() == 0 ? 1 : b.height() / a.height();
    return QRectF(b.x() + sx * (f.x() - a.x()), b.y() + sy * (f.y() - a.y()), sx * f.width(), sy * f.height());
}

} // namespace WindowToolRules

namespace WindowToolRules {

QSize previewSize(const QSizeF& window)
{
    if (!(window.width() > 0) || !(window.height() > 0))
        return {};
    const double scale = std::min(640.0 / window.width(), 400.0 / window.height());
    auto side = [](double v) { return std::max(1, int(std::clamp(v, 0.0, 65535.0))); };
    return QSize(side(window.width() * scale), side(window.height() * scale));
}

int compareCodePoints(const QString& a, const QString& b)
{
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (x.at(i) != y.at(i))
            return x.at(i) < y.at(i) ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

} // namespace WindowToolRules
