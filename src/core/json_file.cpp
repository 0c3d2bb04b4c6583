#include "core/json_file.h"

#include "core/notices.h"
#include "core/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace JsonFileIO {

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    SafeFile::removeLeftovers(path);
    RegularFile::Contents contents = RegularFile::read(path, maxBytes);
    if (!contents.ok())
        return std::nullopt;
    return std::move(contents.bytes);
}

bool tooLarge(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > maxBytes;
}

std::optional<QJsonValue> parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}

std::optional<QString> setAside(const QString& path, bool tell, qint64 maxBytes)
{
    const QFileInfo info(path);
    const bool large = info.isFile() && info.size() > maxBytes;
    const qint64 megabytes = (info.size() + 512 * 1024) / (1024 * 1024);
    const auto aside = SafeFile::setAside(path);
    if (!tell)
        return aside;
    if (large && aside) {
        Notices::post(QStringLiteral("Die Datei «") + info.fileName() + QStringLiteral("» ist mit ") + QString::number(megabytes)
                      + QStringLiteral(" MB zu gross zum Lesen und liegt jetzt in «") + *aside + QStringLiteral("»."));
    } else if (large) {
        Notices::post(QStringLiteral("Die Datei «") + path + QStringLiteral("» ist mit ") + QString::number(megabytes)
                      + QStringLiteral(" MB zu gross zum Lesen; Quellix speichert bis zum Beenden nichts darüber."));
    } else if (aside) {
        Notices::post(QStringLiteral("Die Datei «") + QFileInfo(path).fileName()
                      + QStringLiteral("» liess sich nicht lesen und liegt jetzt in «") + *aside + QStringLiteral("»."));
    } else if (SafeFile::isProtected(path)) {
        Notices::post(QStringLiteral("Die Datei «") + path
                      + QStringLiteral("» lässt sich nicht lesen; Quellix speichert bis zum Beenden nichts darüber."));
    }
    return aside;
}

} // namespace JsonFileIO
