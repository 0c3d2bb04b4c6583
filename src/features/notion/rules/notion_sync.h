#pragma once

#include "kit/export.h"

#include "features/notion/rules/notion_kit.h"
#include "features/today/rules/today_data.h"

#include <QHash>
#include <QSet>

QUELLIX_EXPORT_BEGIN

/// One page of the tasks database as read back.
struct RemoteTask {
    QString pageID;
    QString title;
    bool done = false;
    std::optional<QDateTime> date;
    /// Archived or in the trash.
    bool archived = false;

    friend bool operator==(const RemoteTask&, const RemoteTask&) = default;
};

/// Turns the pages of the tasks database into the task list. Pure; any thread.
namespace NotionSync {

/// Local changes that have not reached Notion yet, kept in memory by the
/// service. The merge keeps them over what Notion still shows.
struct Unsent {
    /// Page id → the done state was changed locally and not sent.
    QSet<QString> done;
    /// Page id → the reminder was changed locally and not sent.
    QSet<QString> date;
    /// Pages whose task was deleted locally and that are not archived yet.
    QSet<QString> archived;
    /// Tasks whose page creation was sent without an answer yet.
    QSet<QUuid> creating;

    bool isEmpty() const { return done.isEmpty() && date.isEmpty() && archived.isEmpty() && creating.isEmpty(); }
};

struct Result {
    QList<TaskItem> tasks;
    /// Local tasks modified or removed.
    qint64 changed = 0;
    /// Tasks made from new pages.
    qint64 added = 0;
    /// Tasks of `Unsent::creating` that were linked to a pulled page.
    QList<QUuid> linked;

    friend bool operator==(const Result&, const Result&) = default;
};

/// {"page_size": n, "sorts": [{"timestamp": "last_edited_time", "direction": "descending"}]}.
QJsonObject queryBody(int pageSize);
/// The pages of a query answer, in answer order; results without a string
/// "id" or a "properties" object are skipped.
/// Date-only values are read in the zone.
QList<RemoteTask> parseQuery(const QByteArray& body, const NotionKit::Mapping& mapping, const QTimeZone& zone);
/// An internet date-time (with or without fractions), or a plain
/// "yyyy-MM-dd", which is the start of that day in the zone.
std::optional<QDateTime> parseDate(const QString& text, const QTimeZone& zone);

/// Merges the pages into the local list. Notion's title, done state and (for
/// open tasks) date win, except for what the mapping cannot carry (no done or
/// no date property: the local field stays) and for the unsent local changes,
/// which stay until they reach Notion. A page not linked to any task becomes
/// a new task when it is open, titled and not archived, unless it is the page
/// of a task whose creation is unanswered (same cleaned title): then that task
/// is linked to it instead. Pages of locally deleted tasks create nothing.
Result merge(const QList<TaskItem>& local, const QList<RemoteTask>& remote, const QDateTime& now,
             const NotionKit::Mapping& mapping, const Unsent& unsent = {});

} // namespace NotionSync

QUELLIX_EXPORT_END
