#include "core/json_file.h"

#include "core/notices.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace JsonFileIO {

std::optional<QByteArray> read(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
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

std::optional<QString> setAside(const QString& path, bool tell)
{
    const auto aside = SafeFile::setAside(path);
    if (!tell)
        return aside;
    if (aside) {
        Notices::post(QStringLiteral("Die Datei «") + QFileInfo(path).fileName()
                      + QStringLiteral("» liess sich nicht lesen und liegt jetzt in «") + *aside + QStringLiteral("»."));
    } else if (SafeFile::isProtected(path)) {
        Notices::post(QStringLiteral("Die Datei «") + path
                      + QStringLiteral("» lässt sich nicht lesen; Quellix speichert bis zum Beenden nichts darüber."));
    }
    return aside;
}

} // namespace JsonFileIO
