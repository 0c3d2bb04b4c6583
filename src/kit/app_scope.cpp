#include "kit/app_scope.h"

#include <QList>

namespace AppScope {

namespace {

/// Undoes systemd's \xNN escapes; nothing for a broken escape.
std::optional<QString> unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\') {
            out += text.at(i);
            continue;
        }
        if (i + 3 >= text.size())
            return std::nullopt;
        if (text.at(i + 1) != u'x')
            return std::nullopt;
        bool ok = false;
        const int code = text.mid(i + 2, 2).toInt(&ok, 16);
        if (!ok || code < 0x20 || code > 0x7e)
            return std::nullopt;
        out += QChar(code);
        i += 3;
    }
    return out;
}

/// What a desktop-file name may hold (letters, digits, "_", "-", ".").
bool isDesktopName(const QString& id)
{
    if (id.isEmpty() || id.size() > 255 || id.startsWith(u'.') || id.startsWith(u'-'))
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-' || u == u'.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> applicationId(QStringView unit)
{
    bool scope = false;
    if (unit.endsWith(u".scope"))
        scope = true;
    else if (!unit.endsWith(u".service"))
        return std::nullopt;
    if (!unit.startsWith(u"app-"))
        return std::nullopt;
    QStringView rest = unit.mid(4, unit.size() - 4 - (scope ? 6 : 8));
    if (!scope) {
        if (const qsizetype at = rest.indexOf(u'@'); at >= 0)
            rest = rest.left(at);
    }
    // Dashes inside the id are escaped, so a plain dash separates the parts.
    const QList<QStringView> parts = rest.split(u'-');
    QStringView id;
    if (scope) {
        // [launcher-]ID-RANDOM
        if (parts.size() == 2)
            id = parts.at(0);
        else if (parts.size() == 3)
            id = parts.at(1);
        else
            return std::nullopt;
    } else {
        // [launcher-]ID
        if (parts.size() == 1)
            id = parts.at(0);
        else if (parts.size() == 2)
            id = parts.at(1);
        else
            return std::nullopt;
    }
    auto plain = unescape(id);
    if (!plain || !isDesktopName(*plain))
        return std::nullopt;
    return plain;
}

std::optional<QString> fromCgroup(QByteArrayView text)
{
    const QString all = QString::fromUtf8(text);
    for (QStringView line : QStringView(all).split(u'\n', Qt::SkipEmptyParts)) {
        // hierarchy-ID:controllers:path
        const qsizetype first = line.indexOf(u':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u':', first + 1);
        if (second < 0)
            continue;
        const QList<QStringView> components = line.mid(second + 1).split(u'/', Qt::SkipEmptyParts);
        for (qsizetype i = components.size() - 1; i >= 0; --i) {
            if (auto id = applicationId(components.at(i)))
                return id;
        }
    }
    return std::nullopt;
}

} // namespace AppScope
