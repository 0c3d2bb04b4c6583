#include "features/usage/rules/usage_tile_rules.h"

#include <QRegularExpression>

#include "kit/token_usage.h"

#include <QLocale>

#include <cmath>

namespace UsageTileRules {

QList<Segment> segments(const UsageReport& report)
{
    const qint64 total = report.total();
    auto fraction = [&](qint64 tokens) { return total >= 1 ? double(tokens) / double(total) : 0.0; };
    QList<Segment> out;
    qint64 other = 0;
    for (qsizetype i = 0; i < report.models.size(); ++i) {
        if (i < 4)
            out.append({report.models[i], 0, fraction(report.models[i].tokens)});
        else
            other = saturatingAdd(other, report.models[i].tokens);
    }
    if (other > 0)
        out.append({std::nullopt, 0, fraction(other)});
    double running = 0;
    for (Segment& s : out) {
        const double share = s.end;
        s.start = running;
        s.end = running + share;
        running += share;
    }
    return out;
}

double visibleEnd(const Segment& segment)
{
    if (segment.end - segment.start > 0.02)
        return std::max(segment.start, segment.end - 0.008);
    return segment.end;
}

double rankOpacity(int rank)
{
    static const double values[] = {1.0, 0.7, 0.5, 0.35};
    return values[std::clamp(rank, 0, 3)];
}

QString shortModel(const QString& model)
{
    QString out = model;
    return out.remove(QStringLiteral("claude-"));
}

QStringList ringNames(const QString& model)
{
    QString name = shortModel(model);
    static const QRegularExpression date(QStringLiteral("-\\d{8}$"));
    static const QRegularExpression version(QStringLiteral("(\\d)-(?=\\d)"));
    name.remove(date);
    name.replace(version, QStringLiteral("\\1."));
    QStringList out{name};
    static const QRegularExpression family(QStringLiteral("[A-Za-z]{3,}"));
    const QString word = family.match(name).captured();
    if (!word.isEmpty() && word != name)
        out << word;
    return out;
}

QString rowLabel(const ModelUsage& model)
{
    if (model.provider == AIProvider::claude)
        return shortModel(model.model);
    return AIProviders::title(model.provider) + QStringLiteral(" · ") + shortModel(model.model);
}

std::optional<qint64> wholePercent(double percent)
{
    if (!std::isfinite(percent))
        return std::nullopt;
    const double rounded = std::round(percent);
    if (rounded >= 9.2e18 || rounded <= -9.2e18)
        return std::nullopt;
    return qint64(rounded);
}

Footer footer(const UsageReport& report, const std::function<QString(const QDateTime&)>& timeText,
              std::optional<bool> claudeWorking)
{
    if (!report.quotas.isEmpty()) {
        const UsageQuota& quota = report.quotas.first();
        const auto percent = wholePercent(quota.usedPercent);
        Footer f{Footer::Kind::quota,
                 QStringLiteral("Codex ") + (percent ? QString::number(*percent) : QStringLiteral("–"))
                     + QStringLiteral(" % · ") + quota.window,
                 QStringLiteral("Codex-Kontingent ")};
        if (quota.resets)
            f.toolTip += QStringLiteral("· zurückgesetzt ") + timeText(*quota.resets);
        return f;
    }
    for (const ProviderActivity& a : report.activity) {
        if (a.provider == AIProvider::claude && claudeWorking ? *claudeWorking : a.live)
            return {Footer::Kind::live, AIProviders::title(a.provider) + QStringLiteral(" arbeitet gerade"), {}};
    }
    if (!report.activity.isEmpty()) {
        const ProviderActivity& a = report.activity.first();
        return {Footer::Kind::last, AIProviders::title(a.provider) + QStringLiteral(": zuletzt ") + timeText(a.when), {}};
    }
    return {};
}

QString accessibleValue(const UsageReport& report)
{
    if (report.models.isEmpty())
        return QStringLiteral("keine Daten");
    const ModelUsage& first = report.models.first();
    const qint64 total = report.total();
    const qint64 percent = wholePercent(total >= 1 ? double(first.tokens) / double(total) * 100 : 0).value_or(0);
    return shortModel(first.model) + QStringLiteral(" mit ") + QString::number(percent) + QStringLiteral(" Prozent");
}

} // namespace UsageTileRules

QString UsageTileRules::daysToolTip(const UsageReport& report)
{
    QMap<QDate, TokenCounts> days;
    for (const UsageDay& d : report.days)
        days[d.day] += d.tokens;
    if (days.isEmpty())
        return {};
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const auto line = [](const TokenCounts& t) -> QString {
        return TokenUsage::format(t.total()) + QStringLiteral(" Token: Eingabe ") + TokenUsage::format(t.input)
            + QStringLiteral(", Ausgabe ") + TokenUsage::format(t.output) + QStringLiteral(", Cache gelesen ")
            + TokenUsage::format(t.cacheRead) + QStringLiteral(", Cache geschrieben ") + TokenUsage::format(t.cacheCreation);
    };
    QStringList lines;
    TokenCounts all;
    for (auto it = days.constEnd(); it != days.constBegin();) {
        --it;
        lines << swiss.toString(it.key(), QStringLiteral("ddd d. MMMM")) + QStringLiteral(": ") + line(it.value());
        all += it.value();
    }
    lines << QStringLiteral("Zusammen: ") + line(all);
    return lines.join(u'\n');
}
