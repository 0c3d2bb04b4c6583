#include "features/notion/rules/notion_kit.h"

#include "kit/plain_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace NotionKit {

namespace {

const QStringList& dateWords()
{
    static const QStringList words{QStringLiteral("fällig"), QStringLiteral("faellig"), QStringLiteral("due"),
                                   QStringLiteral("deadline"), QStringLiteral("termin"), QStringLiteral("datum"),
                                   QStringLiteral("date"), QStringLiteral("wann"), QStringLiteral("zeit"),
                                   QStringLiteral("when")};
    return words;
}

const QStringList& doneWords()
{
    static const QStringList words{QStringLiteral("erledigt"), QStringLiteral("done"), QStringLiteral("fertig"),
                                   QStringLiteral("complete"), QStringLiteral("abgeschlossen")};
    return words;
}

const QStringList& openWords()
{
    static const QStringList words{QStringLiteral("nicht"), QStringLiteral("not"), QStringLiteral("offen"),
                                   QStringLiteral("to do"), QStringLiteral("todo")};
    return words;
}

bool matches(const QString& name, const QString& word) { return name.toLower().contains(word); }

bool matchesAny(const QString& name, const QStringList& words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return matches(name, w); });
}

/// Code point order of the composed form, case-sensitive.
void sortNames(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QList<uint> ua = a.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> ub = b.normalized(QString::NormalizationForm_C).toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
}

std::optional<QJsonObject> object(const QByteArray& body)
{
    if (body.size() > maxAnswerBytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString plainText(const QJsonValue& fragments)
{
    QString text;
    for (const QJsonValue& f : fragments.toArray()) {
        const QJsonValue plain = f.toObject().value(QStringLiteral("plain_text"));
        if (plain.isString())
            text += plain.toString();
    }
    return text;
}

std::optional<QString> optionalString(const QJsonObject& o, const QString& key, bool& ok)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        ok = false;
    return v.toString();
}

} // namespace

bool isSafeId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// ---- Records ---------------------------------------------------------------

QJsonValue Database::toJson() const { return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}}; }

std::optional<Database> Database::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue title = o.value(QStringLiteral("title"));
    if (!id.isString() || !title.isString())
        return std::nullopt;
    return Database{id.toString(), title.toString()};
}

QJsonValue Mapping::Done::toJson() const
{
    if (kind == Kind::checkbox)
        return QJsonObject{{QStringLiteral("checkbox"), QJsonObject{{QStringLiteral("_0"), property}}}};
    QJsonObject inner{{QStringLiteral("property"), property}, {QStringLiteral("done"), done}};
    if (open)
        inner.insert(QStringLiteral("open"), *open);
    return QJsonObject{{QStringLiteral("status"), inner}};
}

std::optional<Mapping::Done> Mapping::Done::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const bool hasCheckbox = o.contains(QStringLiteral("checkbox"));
    const bool hasStatus = o.contains(QStringLiteral("status"));
    if (!json.isObject() || o.size() != 1 || hasCheckbox == hasStatus)
        return std::nullopt;
    if (hasCheckbox) {
        const QJsonValue name = o.value(QStringLiteral("checkbox")).toObject().value(QStringLiteral("_0"));
        if (!name.isString())
            return std::nullopt;
        return checkbox(name.toString());
    }
    const QJsonObject s = o.value(QStringLiteral("status")).toObject();
    const QJsonValue property = s.value(QStringLiteral("property"));
    const QJsonValue doneName = s.value(QStringLiteral("done"));
    bool ok = property.isString() && doneName.isString();
    std::optional<QString> open = optionalString(s, QStringLiteral("open"), ok);
    if (!ok)
        return std::nullopt;
    return status(property.toString(), doneName.toString(), std::move(open));
}

QJsonValue Mapping::toJson() const
{
    QJsonObject o{{QStringLiteral("title"), title}};
    if (date)
        o.insert(QStringLiteral("date"), *date);
    if (done)
        o.insert(QStringLiteral("done"), done->toJson());
    return o;
}

std::optional<Mapping> Mapping::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const QJsonValue title = o.value(QStringLiteral("title"));
    bool ok = title.isString();
    Mapping m;
    m.title = title.toString();
    m.date = optionalString(o, QStringLiteral("date"), ok);
    const QJsonValue done = o.value(QStringLiteral("done"));
    if (!done.isUndefined() && !done.isNull()) {
        m.done = Done::fromJson(done);
        ok = ok && m.done.has_value();
    }
    if (!ok)
        return std::nullopt;
    return m;
}

// ---- Readers ---------------------------------------------------------------

QList<Database> parseDatabases(const QByteArray& body)
{
    QList<Database> list;
    const auto root = object(body);
    if (!root)
        return list;
    for (const QJsonValue& r : root->value(QStringLiteral("results")).toArray()) {
        const QJsonObject result = r.toObject();
        const QJsonValue id = result.value(QStringLiteral("id"));
        if (result.value(QStringLiteral("object")).toString() != QStringLiteral("database") || !id.isString())
            continue;
        QString title = plainText(result.value(QStringLiteral("title")));
        if (title.isEmpty())
            title = QStringLiteral("Ohne Titel");
        list.append({id.toString(), title});
    }
    return list;
}

std::optional<Mapping> mapping(const QByteArray& body)
{
    const auto root = object(body);
    if (!root)
        return std::nullopt;
    const QJsonValue propertiesValue = root->value(QStringLiteral("properties"));
    if (!propertiesValue.isObject())
        return std::nullopt;
    const QJsonObject properties = propertiesValue.toObject();
    std::optional<QString> title;
    QStringList dates, checkboxes;
    std::optional<QString> statusName;
    QJsonObject statusProperty;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject property = it.value().toObject();
        const QJsonValue typeValue = property.value(QStringLiteral("type"));
        if (!typeValue.isString())
            continue;
        const QString type = typeValue.toString();
        if (type == QStringLiteral("title") && !title)
            title = it.key();
        else if (type == QStringLiteral("date"))
            dates.append(it.key());
        else if (type == QStringLiteral("checkbox"))
            checkboxes.append(it.key());
        else if (type == QStringLiteral("status") && !statusName) {
            statusName = it.key();
            statusProperty = property;
        }
    }
    if (!title)
        return std::nullopt;

    Mapping m;
    m.title = *title;
    sortNames(dates);
    for (const QString& word : dateWords()) {
        const auto hit = std::find_if(dates.begin(), dates.end(), [&](const QString& n) { return matches(n, word); });
        if (hit != dates.end()) {
            m.date = *hit;
            break;
        }
    }
    if (!m.date && !dates.isEmpty())
        m.date = dates.first();

    if (!checkboxes.isEmpty()) {
        sortNames(checkboxes);
        const auto hit = std::find_if(checkboxes.begin(), checkboxes.end(),
                                      [](const QString& n) { return matchesAny(n, doneWords()); });
        m.done = Mapping::Done::checkbox(hit != checkboxes.end() ? *hit : checkboxes.first());
    } else if (statusName) {
        QStringList options;
        for (const QJsonValue& option :
             statusProperty.value(QStringLiteral("status")).toObject().value(QStringLiteral("options")).toArray()) {
            const QJsonValue name = option.toObject().value(QStringLiteral("name"));
            if (name.isString())
                options.append(name.toString());
        }
        if (!options.isEmpty()) {
            const auto doneHit = std::find_if(options.begin(), options.end(),
                                              [](const QString& n) { return matchesAny(n, doneWords()); });
            const QString done = doneHit != options.end() ? *doneHit : options.last();
            const auto openHit = std::find_if(options.begin(), options.end(),
                                              [](const QString& n) { return matchesAny(n, openWords()); });
            const QString open = openHit != options.end() ? *openHit : options.first();
            m.done = Mapping::Done::status(*statusName, done,
                                           open == done ? std::nullopt : std::optional<QString>(open));
        }
    }
    return m;
}

std::optional<QString> pageID(const QByteArray& body)
{
    const auto root = object(body);
    if (!root)
        return std::nullopt;
    const QJsonValue id = root->value(QStringLiteral("id"));
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

QString errorMessage(int status, const QByteArray& body)
{
    const auto root = object(body);
    const QString code = root ? root->value(QStringLiteral("code")).toString() : QString();
    switch (status) {
    case 400:
        if (code == QStringLiteral("validation_error"))
            return QStringLiteral("Notion hat die Daten abgelehnt (Eigenschaften passen nicht).");
        break;
    case 401:
        return QStringLiteral("Der Notion-Schlüssel ist ungültig.");
    case 403:
        return QStringLiteral("Quellix darf diese Notion-Seite nicht bearbeiten. Teile die Datenbank mit der Integration.");
    case 404:
        return QStringLiteral("Datenbank nicht gefunden. Ist sie mit der Integration geteilt?");
    case 429:
        return QStringLiteral("Notion bremst gerade. Versuch es gleich nochmals.");
    default:
        break;
    }
    return QStringLiteral("Notion antwortet mit Fehler %1.").arg(status);
}

// ---- Writers ---------------------------------------------------------------

QString isoDate(const QDateTime& date, bool allDay, const QTimeZone& timeZone)
{
    const QDateTime local = date.toTimeZone(timeZone);
    if (allDay)
        return local.date().toString(QStringLiteral("yyyy-MM-dd"));
    const int offset = local.offsetFromUtc();
    QString zone = QStringLiteral("Z");
    if (offset != 0) {
        const int minutes = qAbs(offset) / 60;
        zone = QStringLiteral("%1%2:%3")
                   .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                   .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + zone;
}

std::optional<QJsonObject> doneProperty(const Mapping& mapping, bool done)
{
    if (!mapping.done)
        return std::nullopt;
    const Mapping::Done& d = *mapping.done;
    if (d.kind == Mapping::Done::Kind::checkbox)
        return QJsonObject{{d.property, QJsonObject{{QStringLiteral("checkbox"), done}}}};
    const std::optional<QString> option = done ? std::optional<QString>(d.done) : d.open;
    if (!option)
        return std::nullopt;
    return QJsonObject{
        {d.property, QJsonObject{{QStringLiteral("status"), QJsonObject{{QStringLiteral("name"), *option}}}}}};
}

QJsonObject createPageBody(const QString& database, const Mapping& mapping, const QString& title,
                           const std::optional<QDateTime>& start, const std::optional<QDateTime>& end, bool allDay,
                           bool done, const QTimeZone& timeZone)
{
    QJsonObject properties;
    const QJsonObject text{{QStringLiteral("content"), PlainText::firstGraphemes(title, maxTitleCharacters)}};
    properties.insert(mapping.title,
                      QJsonObject{{QStringLiteral("title"),
                                   QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                          {QStringLiteral("text"), text}}}}});
    if (start && mapping.date) {
        QJsonObject date{{QStringLiteral("start"), isoDate(*start, allDay, timeZone)}};
        if (end)
            date.insert(QStringLiteral("end"), isoDate(*end, allDay, timeZone));
        properties.insert(*mapping.date, QJsonObject{{QStringLiteral("date"), date}});
    }
    if (const auto entry = doneProperty(mapping, done)) {
        for (auto it = entry->begin(); it != entry->end(); ++it)
            properties.insert(it.key(), it.value());
    }
    return QJsonObject{{QStringLiteral("parent"), QJsonObject{{QStringLiteral("database_id"), database}}},
                       {QStringLiteral("properties"), properties}};
}

std::optional<QJsonObject> doneBody(const Mapping& mapping, bool done)
{
    const auto entry = doneProperty(mapping, done);
    if (!entry)
        return std::nullopt;
    return QJsonObject{{QStringLiteral("properties"), *entry}};
}

std::optional<QJsonObject> dateBody(const Mapping& mapping, const std::optional<QDateTime>& date,
                                    const QTimeZone& timeZone)
{
    if (!mapping.date)
        return std::nullopt;
    const QJsonValue value = date ? QJsonValue(QJsonObject{{QStringLiteral("start"), isoDate(*date, false, timeZone)}})
                                  : QJsonValue(QJsonValue::Null);
    return QJsonObject{
        {QStringLiteral("properties"), QJsonObject{{*mapping.date, QJsonObject{{QStringLiteral("date"), value}}}}}};
}

} // namespace NotionKit

QJsonValue NotionTarget::toJson() const
{
    return QJsonObject{{QStringLiteral("database"), database.toJson()}, {QStringLiteral("mapping"), mapping.toJson()}};
}

std::optional<NotionTarget> NotionTarget::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const auto database = NotionKit::Database::fromJson(o.value(QStringLiteral("database")));
    const auto mapping = NotionKit::Mapping::fromJson(o.value(QStringLiteral("mapping")));
    if (!database || !mapping)
        return std::nullopt;
    return NotionTarget{*database, *mapping};
}
