#include "features/maintenance/rules/brew_package.h"

#include "features/maintenance/rules/maintenance_rules.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

std::optional<QString> text(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString joinedTexts(const QJsonValue& value)
{
    QStringList texts;
    for (const QJsonValue& v : value.toArray()) {
        if (v.isString())
            texts << v.toString();
    }
    return texts.join(QStringLiteral(", "));
}

QJsonObject root(const QString& output)
{
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

QString BrewPackage::rawValue(Kind kind) { return kind == Kind::cask ? QStringLiteral("cask") : QStringLiteral("formula"); }

QString BrewPackage::id() const { return rawValue(kind) + QLatin1Char('/') + token; }

namespace BrewParsing {

QList<BrewPackage> parseInfo(const QString& output)
{
    const QJsonObject top = root(output);
    QList<BrewPackage> list;
    for (const QJsonValue& value : top.value(QLatin1String("formulae")).toArray()) {
        const QJsonObject f = value.toObject();
        const std::optional<QString> token = text(f, "full_name") ? text(f, "full_name") : text(f, "name");
        if (!value.isObject() || !token || !MaintenanceRules::validBrewToken(*token))
            continue;
        QStringList versions;
        for (const QJsonValue& v : f.value(QLatin1String("installed")).toArray()) {
            if (const auto version = text(v.toObject(), "version"))
                versions << *version;
        }
        list << BrewPackage{*token, text(f, "name").value_or(*token), versions.join(QStringLiteral(", ")),
                            text(f.value(QLatin1String("versions")).toObject(), "stable"), text(f, "homepage"),
                            BrewPackage::Kind::formula};
    }
    for (const QJsonValue& value : top.value(QLatin1String("casks")).toArray()) {
        const QJsonObject c = value.toObject();
        const std::optional<QString> token = text(c, "full_token") ? text(c, "full_token") : text(c, "token");
        if (!value.isObject() || !token || !MaintenanceRules::validBrewToken(*token))
            continue;
        const QJsonValue installed = c.value(QLatin1String("installed"));
        const QString installedText = installed.isString() ? installed.toString() : joinedTexts(installed);
        const QJsonArray names = c.value(QLatin1String("name")).toArray();
        const QString name = !names.isEmpty() && names.first().isString() ? names.first().toString() : *token;
        list << BrewPackage{*token, name, installedText, text(c, "version"), text(c, "homepage"), BrewPackage::Kind::cask};
    }
    QCollator collator(QLocale(QLocale::German, QLocale::Switzerland));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(), [&collator](const BrewPackage& a, const BrewPackage& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return list;
}

QList<BrewPackage> parseOutdated(const QString& output)
{
    const QJsonObject top = root(output);
    QList<BrewPackage> list;
    for (const auto& [key, kind] : {std::pair{"formulae", BrewPackage::Kind::formula}, std::pair{"casks", BrewPackage::Kind::cask}}) {
        for (const QJsonValue& value : top.value(QLatin1String(key)).toArray()) {
            const QJsonObject o = value.toObject();
            const std::optional<QString> name = text(o, "name");
            if (!name || !MaintenanceRules::validBrewToken(*name))
                continue;
            list << BrewPackage{*name, *name, joinedTexts(o.value(QLatin1String("installed_versions"))),
                                text(o, "current_version"), std::nullopt, kind};
        }
    }
    return list;
}

QList<BrewPackage> parseSearch(const QString& output, BrewPackage::Kind kind)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<BrewPackage> list;
    QSet<QString> seen;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("==>")) || line.contains(QLatin1Char(':')))
            continue;
        for (const QString& word : line.split(blanks, Qt::SkipEmptyParts)) {
            if (word != word.toLower() || !MaintenanceRules::validBrewToken(word) || seen.contains(word))
                continue;
            seen.insert(word);
            list << BrewPackage{word, word, QString(), std::nullopt, std::nullopt, kind};
        }
    }
    return list;
}

} // namespace BrewParsing
