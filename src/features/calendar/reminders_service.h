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
class WallClockTimer;

/// The next open tasks of the desktop's task lists for the reminders tile:
/// at most five, overdue first, then by due time, undated last; ticking one
/// off completes it in its list. While it runs it reloads on every change of
/// the store, and first when a tile shows it. What the tile says of a due
/// time changes as the clock runs (the time today, "überfällig", "morgen"):
/// one timer waits for the next such moment and tells the views (changed()),
/// so a list at rest wakes nothing. Main thread only.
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

    static RemindersService& shared();
    /// A service over another store (tests).
    explicit RemindersService(CalendarStore* store = nullptr, QObject* parent = nullptr);

    void start();
    void stop();
    bool running() const { return m_running; }
    /// The moment the views are told to look again; invalid while none.
    QDateTime nextChange() const;
    /// After `now`, the first moment a due text of the list changes: a due
    /// time passes or a new day begins; invalid for a list without dates.
    static QDateTime nextChange(const QList<Item>& items, const QDateTime& now);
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
    void arm();

    bool m_running = false;
    WallClockTimer* m_due = nullptr;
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
