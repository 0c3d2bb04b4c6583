#pragma once

#include "kit/export.h"

#include "features/notion/rules/notion_sync.h"

#include <QObject>

#include <functional>

QUELLIX_EXPORT_BEGIN

class NotionService;
class TodayStore;

/// The Today store's side of the Notion mirror: a task added, ticked,
/// reminded or deleted starts the matching page write, and pulled pages are
/// merged into the task list. The store never waits for Notion and never
/// undoes a local change when a write fails. Main thread only.
class NotionTaskMirror final : public QObject {
    Q_OBJECT
public:
    /// The program's mirror between TodayStore::shared() and
    /// NotionService::shared() (the service is made on first use).
    static NotionTaskMirror& shared();

    NotionTaskMirror(TodayStore& store, std::function<NotionService&()> service, QObject* parent = nullptr);

    /// Merges the pages; saves and gives the outcome when anything changed.
    NotionSync::Result applyNotion(const QList<RemoteTask>& pages, const NotionKit::Mapping& mapping,
                                   const NotionSync::Unsent& unsent);

private:
    void pushToNotion(const TaskItem& task);
    void withService(std::function<void(NotionService&)> then);

    TodayStore& m_store;
    std::function<NotionService&()> m_service;
};

QUELLIX_EXPORT_END
