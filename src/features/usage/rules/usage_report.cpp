#include "features/usage/rules/usage_report.h"

#include <QRegularExpression>

#include <limits>

QString UsageQuota::id() const
{
    QString out = AIProviders::rawValue(provider) + u'/';
    if (account)
        out += *account + u'/';
    return out + window;
}

qint64 UsageReport::total() const
{
    qint64 sum = 0;
    for (const ModelUsage& m : models)
        sum = saturatingAdd(sum, m.tokens);
    return sum;
}

double UsageReport::share(const ModelUsage& model) const
{
    const qint64 sum = total();
    if (models.isEmpty() || sum <= 0)
        return 0;
    return double(model.tokens) / double(sum);
}

QDateTime FileScan::distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

std::optional<QDateTime> ModelUsageTime::iso(QStringView text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):?(\d{2}))$)"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    int ms = 0;
    if (m.hasCaptured(7)) {
        const QString fraction = QString(m.captured(7) + QStringLiteral("00")).left(3);
        ms = fraction.toInt();
    }
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (!m.hasCaptured(8)) {
        const int hours = m.capturedView(10).toInt();
        const int minutes = m.capturedView(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.capturedView(9) == u'-' ? -1 : 1);
    }
    const QDateTime out = QDateTime(date, time, Qt::UTC).addSecs(-offset);
    if (!out.isValid())
        return std::nullopt;
    return out;
}

QString shortName(const QString& model)
{
    QStringList parts = model.split(u'-', Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        const QString& last = parts.last();
        bool dated = last.size() == 8;
        for (QChar c : last)
            dated = dated && c.isNumber();
        if (dated)
            parts.removeLast();
    }
    return parts.join(u'-');
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}
