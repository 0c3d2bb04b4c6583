#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

class CalendarStore;
class QTimer;

/// The next open tasks of the desktop's task lists for the reminders tile:
/// at most five, overdue first, then by due time, undated last; ticking one
/// off completes it in its list. While it runs it reloads every 300 s and on
/// every change of the store, and first when a tile shows it. Main thread
/// only.
class RemindersService final : public QObject {
    Q_OBJECT
public:
    struct Item {
        /// The list and the task's UID, one line each.
        QString id;
        QString title;
        std::optional<QDateTime> due;
        QString list;
        friend bool operator==(const Item&, const Item&) = default;
    };
    static constexpr int maxItems = 5;
    static constexpr double reloadSeconds = 300;

    static RemindersService& shared();
    /// A service over another store (tests).
    explicit RemindersService(CalendarStore* store = nullptr, QObject* parent = nullptr);

    void start();
    void stop();
    bool running() const { return m_timer != nullptr; }
    void reload();
    /// A tile shows the list: loads it unless a reload already answered.
    void shown();
    void complete(const Item& item);

    const QList<Item>& items() const { return m_items; }
    /// A task list answered the last reload.
    bool hasAccess() const { return m_access; }
    /// Saving a completion failed once; stays until the program ends.
    bool failed() const { return m_failed; }

    /// "irgendwann", "überfällig", the time today, "morgen" or the date.
    static QString dueText(const std::optional<QDateTime>& due, const QDateTime& now);

Q_SIGNALS:
    void changed();

private:
    CalendarStore& store();

    CalendarStore* m_store;
    QList<Item> m_items;
    /// Every open task of the last reload, by id.
    QHash<QString, Item> m_known;
    QTimer* m_timer = nullptr;
    QMetaObject::Connection m_changes;
    bool m_access = false;
    bool m_failed = false;
    bool m_loaded = false;
    /// A tile has been on screen.
    bool m_wanted = false;
    /// Reloads asked for and the newest one applied: an older answer that
    /// arrives late is dropped.
    quint64 m_asked = 0;
    quint64 m_applied = 0;
    /// Tasks ticked off, with the newest reload asked for at that moment:
    /// an answer to that reload or an older one may still list them.
    QHash<QString, quint64> m_ticked;
};

QUELLIX_EXPORT_END
