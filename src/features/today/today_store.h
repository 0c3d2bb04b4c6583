#pragma once

#include "kit/export.h"

#include "core/saved_state.h"
#include "features/today/rules/reminder_preset.h"
#include "features/today/rules/today_data.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;
class WallClockTimer;

/// The user's day: tasks with their reminders, the day note, the focus
/// minutes per day and the card layout, kept in "today.json" in the data
/// folder, plus the due reminders and the running focus session, which live
/// in memory only.
///
/// Every change writes the file 0.4 s after the last one (one write per
/// burst); saveNow(), a new task and a line added to the note write at once,
/// as the user asked for them and waits to hear that they are kept. A write
/// that fails takes back the tasks and the rest to what the file holds and
/// keeps the note being written, marked unsaved (noteUnsaved()). A file that does not decode is moved
/// aside as "today.json.unreadable-<time>" with a toast before anything could
/// be saved over it. After a restored backup the store writes nothing more,
/// so the restored file stays.
///
/// While started, one timer waits for the next moment something comes due:
/// then `onReminder` fires once per task that became due and a focus session
/// whose time has run out ends. It is set anew on every change, after the
/// system woke from sleep and when the clock or zone changed; a store with
/// nothing ahead has no timer, and one with something ahead wakes the
/// program only at that moment.
///
/// Main thread only. The program uses shared(); tests make their own.
class TodayStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(TodayData data READ data NOTIFY dataChanged)
    Q_PROPERTY(QList<TaskItem> due READ due NOTIFY dueChanged)
    Q_PROPERTY(bool focusRunning READ focusRunning NOTIFY focusChanged)
    Q_PROPERTY(bool focusActive READ focusActive NOTIFY focusChanged)
    Q_PROPERTY(double focusLength READ focusLength NOTIFY focusChanged)
public:
    using Card = TodayData::Card;
    using Clock = std::function<QDateTime()>;
    using Zone = std::function<QTimeZone()>;

    static constexpr int saveDelayMs = 400;
    /// A "today.json" larger than this is not read (a hand-edited or foreign
    /// file); it is set aside like an unreadable one.
    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;
    /// The bounds of a focus session's minutes.
    static constexpr qint64 minFocusMinutes = 5;
    static constexpr qint64 maxFocusMinutes = 180;

    /// What the store sets off outside itself: the program's opens the
    /// island for a due reminder and tells the focus mode of a session.
    class Reactions {
    public:
        virtual ~Reactions() = default;
        /// Once for each task whose reminder becomes due.
        virtual void reminderDue(const TaskItem& task) = 0;
        /// A new session started (not a resumed one).
        virtual void focusStarted() = 0;
        /// A session ended, ran out or was stopped.
        virtual void focusEnded() = 0;
        /// A session ran out, after focusEnded() and the sound.
        virtual void focusDone() = 0;
    };

    /// The store over "today.json" in the data folder, loaded on first use,
    /// on the program's reactions (made by the composition root, src/app/).
    static TodayStore& shared();
    /// A store over another file, with its own clock and zone (tests); the
    /// reactions outlive the store. Without reactions it sets nothing off.
    static std::unique_ptr<TodayStore> makeForTesting(const QString& path, Clock clock = {}, Zone zone = {});
    static std::unique_ptr<TodayStore> makeForTesting(const QString& path, Reactions& reactions, Clock clock = {},
                                                      Zone zone = {});
    ~TodayStore() override;

    /// Starts watching (the timer while something lies ahead) unless it
    /// watches, then ticks once at once.
    void start();
    /// Stops the timer; due reminders, the focus state and a pending write stay.
    void stop();
    bool ticking() const { return m_started; }
    /// The timer waits now: started, and something can still come due.
    bool timerRunning() const;
    /// The moment it waits for; invalid while it does not.
    QDateTime nextTick() const;

    const TodayData& data() const { return m_data; }
    /// The open tasks whose reminder has passed, as of the last tick.
    const QList<TaskItem>& due() const { return m_due; }
    /// The tasks not done, in list order.
    QList<TaskItem> openTasks() const;
    /// The tasks done during today (the store's zone), in list order.
    QList<TaskItem> doneToday() const;

    /// What came of addTask().
    struct [[nodiscard]] TaskAdd {
        /// The task made of the title (also one whose save failed, for a
        /// retry); nothing when the title was blank.
        std::optional<TaskItem> task;
        /// What came of its save, made at once: when it was not kept the
        /// task is not on the list, and the field that held the title keeps it.
        SaveResult saved;
        bool added() const { return task && saved.kept(); }
    };

    // Task operations: the task is found by its id; an unknown id changes
    // nothing but still saves.
    /// Adds a task with the cleaned title (and a reminder) and writes the
    /// file at once, as the user asked for it; nothing (no save) when the
    /// title is blank. `taskAdded` follows only a save that was kept.
    TaskAdd addTask(const QString& title, const std::optional<QDateTime>& remindAt = std::nullopt);
    void toggle(const TaskItem& task);
    /// Sets the reminder to the preset's time, or clears it without one.
    void remind(const TaskItem& task, std::optional<ReminderPreset> preset);
    void remindAt(const TaskItem& task, const QDateTime& at);
    /// The reminder moves to now plus the minutes; the task leaves `due`.
    void snooze(const TaskItem& task, int minutes);
    /// Removes the task (and its due entry).
    void remove(const TaskItem& task);
    /// Stores the note as typed (no trimming), written after the pause. A
    /// write that fails keeps it in memory, marked unsaved (noteUnsaved()),
    /// and tries again.
    void setNote(const QString& note);
    /// Adds the text to the note as the quick note does (QuickNote::append)
    /// and writes at once; when that fails the note is as it was before, and
    /// the caller's field keeps the text.
    SaveResult appendToNote(const QString& text);
    /// Why the note in memory is not in the file (the reason alone, in
    /// German); empty while it is.
    const QString& noteUnsaved() const { return m_noteUnsaved; }
    /// How often a note a failed write kept is tried again.
    static constexpr int retryMs = 20'000;
    /// Stores the order and the hidden set as given.
    void setCards(const QList<Card>& cards, const TodayData::CardSet& hidden);
    /// Writes the file at once; a pending write is cancelled. True without
    /// writing when the file is there and holds every change, and when its
    /// bytes are in place though its folder could not be synced (a toast
    /// says that); false with the German reason when it was not written
    /// (also after a restored backup). Each failure is said.
    bool saveNow(QString* error = nullptr);

    // For the mirror of the tasks elsewhere (Notion).
    /// Links the task to its page; false when the task is gone.
    bool linkPage(const QUuid& id, const QString& pageID);
    /// Replaces the task list (a merge); due entries of vanished tasks go.
    void replaceTasks(const QList<TaskItem>& tasks);
    bool savePending() const;

    // Focus sessions: idle, running (`focusEnd` set) or paused
    // (`focusPausedRemaining` set).
    const std::optional<QDateTime>& focusEnd() const { return m_focusEnd; }
    const std::optional<double>& focusPausedRemaining() const { return m_focusPausedRemaining; }
    /// The planned length of the current session in seconds; while idle the
    /// configured minutes × 60.
    double focusLength() const { return m_focusLength; }
    bool focusRunning() const { return m_focusEnd.has_value(); }
    bool focusActive() const { return m_focusEnd || m_focusPausedRemaining; }
    /// Seconds left at that moment (never below 0); while idle the length.
    double focusRemaining(const QDateTime& at) const;
    /// Starts a session when idle, resumes a paused one, nothing while one runs.
    void startFocus();
    void pauseFocus();
    /// Ends the session early, recording the minutes spent.
    void stopFocus();
    /// Moves the end (running) or the rest (paused) by the minutes, never
    /// closer than 60 s; while idle changes the configured minutes.
    void adjustFocus(int minutes);
    /// The configured minutes, kept within 5...180; an active session keeps
    /// its length.
    void setFocusMinutes(qint64 minutes);
    /// Ends the session: records the rounded minutes spent for today, saves,
    /// calls `onFocusEnded`, and when completed plays "Glass" and calls
    /// `onFocusDone`. The tick calls it when the time ran out.
    void finishFocus(bool completed);

    /// The store's clock and zone.
    QDateTime now() const { return m_clock(); }
    QTimeZone timeZone() const { return m_zone(); }
    /// Where an unreadable "today.json" was moved at loading, if it was.
    const std::optional<QString>& setAsideAs() const { return m_setAsideAs; }
    QString filePath() const { return m_path; }


Q_SIGNALS:
    /// Any change of the document (in place changes always notify).
    void dataChanged();
    void dueChanged();
    void focusChanged();
    /// The file was written (tests and the self test wait on it).
    void saved();
    /// noteUnsaved() changed.
    void unsavedChanged();
    /// A task was added (after it was saved).
    void taskAdded(const TaskItem& task);
    /// A task's done state changed; the task as it is now.
    void taskToggled(const TaskItem& task);
    /// A task's reminder was set, moved or cleared; the task as it is now.
    void taskReminderChanged(const TaskItem& task);
    /// A task is about to be removed; the task as it was.
    void taskRemoving(const TaskItem& task);

private:
public:
    /// The reactions outlive the store.
    TodayStore(QString path, Reactions& reactions, Clock clock, Zone zone);

private:
    void load();
    void changed();
    void save();
    SaveResult write(SaveReport::Asked asked);
    /// After a failed write: the tasks and the rest back to what the file
    /// holds, the views told; the note being written stays, marked unsaved.
    void takeBack(const QString& reason);
    void setNoteUnsaved(const QString& reason);
    void onTick();
    /// Runs the timer exactly while started and something lies ahead.
    void updateTick();
    void dropDue(const QUuid& id);
    void setFocusState(std::optional<QDateTime> end, std::optional<double> paused, double length);

    Reactions& m_reactions;
    QString m_path;
    Clock m_clock;
    Zone m_zone;
    TodayData m_data;
    SavedState<TodayData> m_saved;
    QList<TaskItem> m_due;
    std::optional<QDateTime> m_focusEnd;
    std::optional<double> m_focusPausedRemaining;
    double m_focusLength = 25 * 60;
    std::optional<QString> m_setAsideAs;
    WallClockTimer* m_tick = nullptr;
    bool m_started = false;
    QTimer* m_saveTimer = nullptr;
    QTimer* m_retryTimer = nullptr;
    QString m_noteUnsaved;
    /// A change the file does not hold yet: made since the last write that
    /// succeeded, or made while loading (old done tasks dropped).
    bool m_unsaved = false;
};

QUELLIX_EXPORT_END
