#include "features/usage/rules/codex_home.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CodexHomes {

QString sessionsFolder(const QString& folder)
{
    QString trimmed = folder;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed.section(u'/', -1) == u"sessions")
        return trimmed;
    return trimmed + QStringLiteral("/sessions");
}

QList<Candidate> candidates(const QString& home, const std::optional<QString>& environmentHome,
                            const QList<CodexHome>& additional)
{
    QList<Candidate> out;
    out.append({QStringLiteral("Standard"), sessionsFolder(home + QStringLiteral("/.codex"))});
    if (environmentHome && environmentHome->startsWith(u'/'))
        out.append({QStringLiteral("CODEX_HOME"), sessionsFolder(*environmentHome)});
    for (const CodexHome& extra : additional) {
        if (!extra.path.startsWith(u'/'))
            continue;
        out.append({extra.label.isEmpty() ? QStringLiteral("Codex") : extra.label, sessionsFolder(extra.path)});
    }
    return out;
}

QByteArray encode(const QList<CodexHome>& homes)
{
    QJsonArray array;
    for (const CodexHome& home : homes) {
        QJsonObject object;
        object.insert(u"id", home.id.toString(QUuid::WithoutBraces).toUpper());
        object.insert(u"label", home.label);
        object.insert(u"path", home.path);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<CodexHome>> decode(const QByteArray& data)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (!doc.isArray())
        return std::nullopt;
    QList<CodexHome> out;
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(u"id");
        const QJsonValue label = object.value(u"label");
        const QJsonValue path = object.value(u"path");
        if (!value.isObject() || !id.isString() || !label.isString() || !path.isString())
            return std::nullopt;
        const QUuid uuid = QUuid::fromString(id.toString());
        if (uuid.isNull())
            return std::nullopt;
        out.append({uuid, label.toString(), path.toString()});
    }
    return out;
}

} // namespace CodexHomes
