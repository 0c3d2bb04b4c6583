#include "features/notion/rules/notion_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace NotionSync {

QJsonObject queryBody(int pageSize)
{
    return QJsonObject{{QStringLiteral("page_size"), pageSize},
                       {QStringLiteral("sorts"),
                        QJsonArray{QJsonObject{{QStringLiteral("timestamp"), QStringLiteral("last_edited_time")},
                                               {QStringLiteral("direction"), QStringLiteral("descending")}}}}};
}

std::optional<QDateTime> parseDate(const QString& text, const QTimeZone& zone)
{
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (const auto m = dateTime.match(text); m.hasMatch()) {
        // Qt reads at most milliseconds: longer fractions are cut.
        QString normal = text;
        if (m.capturedLength(1) > 4)
            normal.replace(m.capturedStart(1), m.capturedLength(1), m.captured(1).left(4));
        const QDateTime parsed = QDateTime::fromString(normal, Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed.toUTC();
        return std::nullopt;
    }
    if (dateOnly.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return std::nullopt;
        return TodayDays::startOfDay(QDateTime(day, QTime(12, 0), zone), zone).toUTC();
    }
    return std::nullopt;
}

QList<RemoteTask> parseQuery(const QByteArray& body, const NotionKit::Mapping& mapping, const QTimeZone& zone)
{
    QList<RemoteTask> list;
    if (body.size() > NotionKit::maxAnswerBytes)
        return list;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    for (const QJsonValue& r : doc.object().value(QStringLiteral("results")).toArray()) {
        const QJsonObject page = r.toObject();
        const QJsonValue id = page.value(QStringLiteral("id"));
        const QJsonValue propertiesValue = page.value(QStringLiteral("properties"));
        if (!id.isString() || !propertiesValue.isObject())
            continue;
        const QJsonObject properties = propertiesValue.toObject();
        RemoteTask task;
        task.pageID = id.toString();
        for (const QJsonValue& f : properties.value(mapping.title).toObject().value(QStringLiteral("title")).toArray()) {
            const QJsonValue plain = f.toObject().value(QStringLiteral("plain_text"));
            if (plain.isString())
                task.title += plain.toString();
        }
        if (mapping.done) {
            const QJsonObject property = properties.value(mapping.done->property).toObject();
            if (mapping.done->kind == NotionKit::Mapping::Done::Kind::checkbox) {
                task.done = property.value(QStringLiteral("checkbox")).toBool(false);
            } else {
                const QJsonValue name = property.value(QStringLiteral("status")).toObject().value(QStringLiteral("name"));
                task.done = name.isString() && name.toString() == mapping.done->done;
            }
        }
        if (mapping.date) {
            const QJsonValue start =
                properties.value(*mapping.date).toObject().value(QStringLiteral("date")).toObject().value(QStringLiteral("start"));
            if (start.isString())
                task.date = parseDate(start.toString(), zone);
        }
        task.archived = page.value(QStringLiteral("archived")).toBool(false) ||
                        page.value(QStringLiteral("in_trash")).toBool(false);
        list.append(task);
    }
    return list;
}

Result merge(const QList<TaskItem>& local, const QList<RemoteTask>& remote, const QDateTime& now,
             const NotionKit::Mapping& mapping, const Unsent& unsent)
{
    Result result;
    result.tasks = local;
    const bool carriesDone = mapping.done.has_value();
    const bool carriesDate = mapping.date.has_value();
    QSet<QUuid> creating = unsent.creating;

    for (const RemoteTask& record : remote) {
        const auto match = std::find_if(result.tasks.begin(), result.tasks.end(), [&](const TaskItem& t) {
            return t.notionPageID && *t.notionPageID == record.pageID;
        });
        if (match != result.tasks.end()) {
            if (record.archived) {
                result.tasks.erase(match);
                ++result.changed;
                continue;
            }
            TaskItem copy = *match;
            if (!record.title.isEmpty())
                copy.title = record.title;
            if (carriesDone && !unsent.done.contains(record.pageID) && record.done != copy.isDone())
                copy.done = record.done ? std::optional<QDateTime>(now) : std::nullopt;
            if (carriesDate && !unsent.date.contains(record.pageID) && !copy.isDone())
                copy.remindAt = record.date;
            if (!(copy == *match)) {
                *match = copy;
                ++result.changed;
            }
            continue;
        }
        if (record.archived || record.done || record.title.isEmpty() || unsent.archived.contains(record.pageID))
            continue;
        const QString title = TodayData::cleanTitle(record.title);
        if (title.isEmpty())
            continue;
        const auto pending = std::find_if(result.tasks.begin(), result.tasks.end(), [&](const TaskItem& t) {
            return !t.notionPageID && creating.contains(t.id) && TodayData::cleanTitle(t.title) == title;
        });
        if (pending != result.tasks.end()) {
            pending->notionPageID = record.pageID;
            creating.remove(pending->id);
            result.linked.append(pending->id);
            ++result.changed;
            continue;
        }
        TaskItem task(title, now);
        task.remindAt = record.date;
        task.notionPageID = record.pageID;
        result.tasks.append(task);
        ++result.added;
    }
    return result;
}

} // namespace NotionSync
