#include "features/notion/notion_task_mirror.h"

#include "features/notion/service/notion_service.h"
#include "features/today/today_store.h"

#include <QPointer>

NotionTaskMirror& NotionTaskMirror::shared()
{
    static auto* mirror = new NotionTaskMirror(TodayStore::shared(), [] () -> NotionService& { return NotionService::shared(); });
    return *mirror;
}

NotionTaskMirror::NotionTaskMirror(TodayStore& store, std::function<NotionService&()> service, QObject* parent)
    : QObject(parent), m_store(store), m_service(std::move(service))
{
    connect(&store, &TodayStore::taskAdded, this, [this](const TaskItem& task) { pushToNotion(task); });
    connect(&store, &TodayStore::taskToggled, this, [this](const TaskItem& task) {
        if (const auto page = task.notionPageID)
            withService([page, done = task.isDone()](NotionService& s) { s.setDone(*page, done); });
    });
    connect(&store, &TodayStore::taskReminderChanged, this, [this](const TaskItem& task) {
        if (const auto page = task.notionPageID)
            withService([page, at = task.remindAt](NotionService& s) { s.setDate(*page, at); });
    });
    connect(&store, &TodayStore::taskRemoving, this, [this](const TaskItem& task) {
        if (const auto page = task.notionPageID)
            withService([page](NotionService& s) { s.archive(*page); });
    });
}

void NotionTaskMirror::withService(std::function<void(NotionService&)> then)
{
    NotionService& service = m_service();
    QPointer<NotionService> guard(&service);
    service.whenReady([guard, then] {
        if (guard)
            then(*guard);
    });
}

void NotionTaskMirror::pushToNotion(const TaskItem& task)
{
    QPointer<NotionTaskMirror> self(this);
    withService([self, task](NotionService& service) {
        if (!service.syncTasks())
            return;
        QPointer<NotionService> guard(&service);
        service.createTask(task, [self, guard, task](const std::optional<QString>& page) {
            if (!self || !guard || !page)
                return;
            TodayStore& store = self->m_store;
            // The page of a task deleted meanwhile goes too, or the next
            // pull would bring the task back.
            if (!store.linkPage(task.id, *page)) {
                guard->archive(*page);
                return;
            }
            // Changes made while the page was being created had no page to
            // go to then.
            for (const TaskItem& current : store.data().tasks) {
                if (current.id != task.id)
                    continue;
                if (current.isDone())
                    guard->setDone(*page, true);
                if (current.remindAt != task.remindAt)
                    guard->setDate(*page, current.remindAt);
                break;
            }
        });
    });
}

NotionSync::Result NotionTaskMirror::applyNotion(const QList<RemoteTask>& pages, const NotionKit::Mapping& mapping,
                                                 const NotionSync::Unsent& unsent)
{
    NotionSync::Result result = NotionSync::merge(m_store.data().tasks, pages, m_store.now(), mapping, unsent);
    if (result.changed + result.added > 0)
        m_store.replaceTasks(result.tasks);
    return result;
}
