#include "features/utilities/rules/listening_ports.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace ListeningPorts {

namespace {

/// A decimal integer, optionally signed, that fits T; nothing otherwise
/// (no blanks, no other characters).
template <class T>
std::optional<T> strictInteger(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text.at(0) == u'+' || text.at(0) == u'-') {
        negative = text.at(0) == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, which reaches the type's minimum.
    const qint64 low = std::numeric_limits<T>::min();
    const qint64 high = std::numeric_limits<T>::max();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (low + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value < -high)
            return std::nullopt;
        value = -value;
    }
    return static_cast<T>(value);
}

} // namespace

QList<Server> parse(const QString& output)
{
    qint32 pid = 0;
    QString command;
    QSet<Server> servers;
    for (QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        const QChar field = line.at(0);
        const QStringView value = line.mid(1);
        if (field == u'p') {
            pid = strictInteger<qint32>(value).value_or(0);
        } else if (field == u'c') {
            command = value.toString();
        } else if (field == u'n') {
            const qsizetype colon = value.lastIndexOf(u':');
            if (colon < 0)
                continue;
            if (const auto port = strictInteger<qint64>(value.mid(colon + 1)))
                servers.insert(Server{pid, command, *port});
        }
    }
    QList<Server> list(servers.cbegin(), servers.cend());
    std::sort(list.begin(), list.end(), [](const Server& a, const Server& b) { return a.port < b.port; });
    return list;
}

} // namespace ListeningPorts
