#include "features/today/today_store.h"

#include "core/backup.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "core/safe_file.h"
#include "core/system_sound.h"
#include "core/toasts.h"
#include "features/today/rules/quick_note.h"
#include "platform/wall_clock_timer.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcToday, "ch.tarnwick.quellix.today")

const QString kSaveLabel = QStringLiteral("Heute");

QDateTime systemNow() { return QDateTime::currentDateTimeUtc(); }
QTimeZone systemZone() { return QTimeZone::systemTimeZone(); }

qint64 boundedMinutes(qint64 minutes)
{
    return std::clamp(minutes, TodayStore::minFocusMinutes, TodayStore::maxFocusMinutes);
}

void warn(const QString& text)
{
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 8);
}

} // namespace

std::unique_ptr<TodayStore> TodayStore::makeForTesting(const QString& path, Clock clock, Zone zone)
{
    // A test's store that no one listens to.
    struct Silent final : Reactions {
        void reminderDue(const TaskItem&) override {}
        void focusStarted() override {}
        void focusEnded() override {}
        void focusDone() override {}
    };
    static Silent silent;
    return makeForTesting(path, silent, std::move(clock), std::move(zone));
}

std::unique_ptr<TodayStore> TodayStore::makeForTesting(const QString& path, Reactions& reactions, Clock clock, Zone zone)
{
    return std::make_unique<TodayStore>(path, reactions, std::move(clock), std::move(zone));
}

TodayStore::TodayStore(QString path, Reactions& reactions, Clock clock, Zone zone)
    : m_reactions(reactions), m_path(std::move(path)), m_clock(clock ? std::move(clock) : Clock(systemNow)),
      m_zone(zone ? std::move(zone) : Zone(systemZone))
{
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setTimerType(Qt::PreciseTimer);
    m_saveTimer->setInterval(saveDelayMs);
    // Writes after a pause and retries are ones nobody asked for at that
    // moment: said at most once a minute.
    connect(m_saveTimer, &QTimer::timeout, this, [this] { (void)write(SaveReport::Asked::inBackground); });
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(retryMs);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { (void)write(SaveReport::Asked::inBackground); });
    load();
}

TodayStore::~TodayStore() = default;

void TodayStore::load()
{
    const QFileInfo info(m_path);
    std::optional<TodayData> loaded;
    bool unreadable = false;
    if (info.exists()) {
        if (info.isFile() && info.size() == 0) {
            // Nothing to keep, but the name is the same as for any other
            // unreadable file, so the user finds it where the toast says.
            unreadable = true;
            const QString aside = SafeFile::asideName(m_path, systemNow());
            if (SafeFile::renameNoReplace(m_path, aside))
                m_setAsideAs = aside;
        } else if (info.isFile() && info.size() > maxFileBytes) {
            unreadable = true;
            m_setAsideAs = SafeFile::setAside(m_path);
        } else {
            loaded = JSONFile<TodayData>(m_path).load(&m_setAsideAs);
            unreadable = !loaded;
        }
    }
    TodayData data = loaded.value_or(TodayData());
    const qsizetype tasksRead = data.tasks.size();
    const qint64 minutesRead = data.focusMinutes;
    // A hand-edited length of 0 would end every session at once, a huge one
    // overflow the seconds.
    data.focusMinutes = boundedMinutes(data.focusMinutes);
    data.pruneOldDone(now());
    m_unsaved = loaded && (data.tasks.size() != tasksRead || data.focusMinutes != minutesRead);
    m_data = std::move(data);
    m_saved.settle(m_data);
    m_focusLength = double(m_data.focusMinutes) * 60;

    if (!unreadable)
        return;
    const QString name = info.fileName();
    QString text;
    if (m_setAsideAs) {
        qCWarning(lcToday) << "unreadable" << m_path << "moved to" << *m_setAsideAs;
        text = QStringLiteral("«") + name + QStringLiteral("» war unlesbar und liegt jetzt als «")
            + QFileInfo(*m_setAsideAs).fileName() + QStringLiteral("» daneben");
    } else {
        qCWarning(lcToday) << "unreadable" << m_path << "could not be moved; it is not written";
        text = QStringLiteral("«") + name + QStringLiteral("» ist unlesbar und wird nicht überschrieben");
    }
    // On the next turn, so the island that shows it exists by then.
    QTimer::singleShot(0, this, [text] { warn(text); });
}

// ---- Tick ---------------------------------------------------------------------

void TodayStore::start()
{
    if (m_started)
        return;
    m_started = true;
    onTick();
}

void TodayStore::stop()
{
    m_started = false;
    updateTick();
}

void TodayStore::updateTick()
{
    std::optional<QDateTime> next;
    if (m_started) {
        const QDateTime current = now();
        next = m_focusEnd;
        for (const TaskItem& t : std::as_const(m_data.tasks)) {
            if (!t.done && t.remindAt && *t.remindAt > current && (!next || *t.remindAt < *next))
                next = *t.remindAt;
        }
        if (next) {
            if (!m_tick) {
                m_tick = new WallClockTimer(this);
                connect(m_tick, &WallClockTimer::timeout, this, &TodayStore::onTick);
            }
            if (m_tick->moment() != *next)
                m_tick->startAt(*next, current);
            return;
        }
    }
    if (m_tick)
        m_tick->stop();
}

bool TodayStore::timerRunning() const { return m_tick && m_tick->isActive(); }

QDateTime TodayStore::nextTick() const { return m_tick ? m_tick->moment() : QDateTime(); }

void TodayStore::onTick()
{
    const QDateTime current = now();
    const QList<TaskItem> due = m_data.due(current);
    for (const TaskItem& task : due) {
        const bool known = std::any_of(m_due.cbegin(), m_due.cend(), [&](const TaskItem& t) { return t.id == task.id; });
        if (!known)
            m_reactions.reminderDue(task);
    }
    if (due != m_due) {
        m_due = due;
        Q_EMIT dueChanged();
    }
    if (m_focusEnd && *m_focusEnd <= current)
        finishFocus(true);
    updateTick();
}

// ---- Tasks --------------------------------------------------------------------

QList<TaskItem> TodayStore::openTasks() const
{
    QList<TaskItem> out;
    for (const TaskItem& task : m_data.tasks) {
        if (!task.isDone())
            out << task;
    }
    return out;
}

QList<TaskItem> TodayStore::doneToday() const
{
    const QDateTime current = now();
    const QTimeZone zone = timeZone();
    QList<TaskItem> out;
    for (const TaskItem& task : m_data.tasks) {
        if (task.done && TodayDays::sameDay(*task.done, current, zone))
            out << task;
    }
    return out;
}

TodayStore::TaskAdd TodayStore::addTask(const QString& title, const std::optional<QDateTime>& remindAt)
{
    std::optional<TaskItem> task = m_data.addTask(title, now());
    if (!task)
        return {};
    if (remindAt) {
        m_data.remind(task->id, *remindAt);
        task->remindAt = *remindAt;
    }
    changed();
    m_unsaved = true;
    TaskAdd result{task, write(SaveReport::Asked::byUser)};
    // Said only for a task that is in the file (a mirror elsewhere would
    // otherwise hold one that is not on the list).
    if (result.saved.kept())
        Q_EMIT taskAdded(*task);
    return result;
}

namespace {
const TaskItem* findTask(const TodayData& data, const QUuid& id)
{
    for (const TaskItem& t : data.tasks) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}
} // namespace

void TodayStore::toggle(const TaskItem& task)
{
    m_data.toggle(task.id, now());
    if (const TaskItem* current = findTask(m_data, task.id))
        Q_EMIT taskToggled(*current);
    changed();
    dropDue(task.id);
    save();
}

void TodayStore::remind(const TaskItem& task, std::optional<ReminderPreset> preset)
{
    const std::optional<QDateTime> at = preset ? std::optional<QDateTime>(preset->date(now(), timeZone())) : std::nullopt;
    m_data.remind(task.id, at);
    changed();
    save();
    if (const TaskItem* current = findTask(m_data, task.id))
        Q_EMIT taskReminderChanged(*current);
}

void TodayStore::remindAt(const TaskItem& task, const QDateTime& at)
{
    m_data.remind(task.id, at);
    changed();
    save();
    if (const TaskItem* current = findTask(m_data, task.id))
        Q_EMIT taskReminderChanged(*current);
}

void TodayStore::snooze(const TaskItem& task, int minutes)
{
    m_data.remind(task.id, now().addSecs(qint64(minutes) * 60));
    changed();
    dropDue(task.id);
    save();
    if (const TaskItem* current = findTask(m_data, task.id))
        Q_EMIT taskReminderChanged(*current);
}

void TodayStore::remove(const TaskItem& task)
{
    if (const TaskItem* before = findTask(m_data, task.id))
        Q_EMIT taskRemoving(*before);
    m_data.tasks.removeIf([&](const TaskItem& t) { return t.id == task.id; });
    changed();
    dropDue(task.id);
    save();
}

bool TodayStore::linkPage(const QUuid& id, const QString& pageID)
{
    for (TaskItem& t : m_data.tasks) {
        if (t.id == id) {
            t.notionPageID = pageID;
            changed();
            save();
            return true;
        }
    }
    return false;
}

void TodayStore::replaceTasks(const QList<TaskItem>& tasks)
{
    m_data.tasks = tasks;
    QSet<QUuid> ids;
    for (const TaskItem& t : tasks)
        ids.insert(t.id);
    const qsizetype before = m_due.size();
    m_due.removeIf([&](const TaskItem& t) { return !ids.contains(t.id); });
    changed();
    if (m_due.size() != before)
        Q_EMIT dueChanged();
    save();
}

void TodayStore::setNote(const QString& note)
{
    m_data.note = note;
    changed();
    save();
}

SaveResult TodayStore::appendToNote(const QString& text)
{
    const QString before = m_data.note;
    m_data.note = QuickNote::append(text, before);
    changed();
    m_unsaved = true;
    SaveResult result = write(SaveReport::Asked::byUser);
    if (!result.kept() && m_data.note != before) {
        // The text stays in the field it was typed into: once in the note
        // too, and the next try would add it twice.
        m_data.note = before;
        if (m_data.note == m_saved.onDisk().note)
            setNoteUnsaved(QString());
        changed();
    }
    return result;
}

void TodayStore::setCards(const QList<Card>& cards, const TodayData::CardSet& hidden)
{
    m_data.cards = cards;
    changed();
    m_data.hiddenCards = hidden;
    changed();
    save();
}

void TodayStore::dropDue(const QUuid& id)
{
    if (m_due.removeIf([&](const TaskItem& t) { return t.id == id; }) > 0)
        Q_EMIT dueChanged();
}

void TodayStore::changed()
{
    Q_EMIT dataChanged();
    updateTick();
}

// ---- Saving -------------------------------------------------------------------

void TodayStore::save()
{
    m_unsaved = true;
    // The timer writes the state as it is when it fires: the last of a burst.
    m_saveTimer->start();
}

bool TodayStore::savePending() const { return m_saveTimer->isActive(); }

bool TodayStore::saveNow(QString* error)
{
    m_saveTimer->stop();
    // The save at the end of every run wrote and synced the same bytes again
    // when nothing had changed. A store never written yet still makes its
    // file (a backup made now holds it).
    if (!m_unsaved && !Backup::restoreCompleted() && QFileInfo::exists(m_path))
        return true;
    const SaveResult result = write(SaveReport::Asked::byUser);
    if (!result.kept() && error)
        *error = result.reason;
    return result.kept();
}

SaveResult TodayStore::write(SaveReport::Asked asked)
{
    m_saveTimer->stop();
    m_retryTimer->stop();
    // The files on disk are the restored ones now; the old state in memory
    // must not undo the restore.
    if (Backup::restoreCompleted())
        return SaveResult{SafeFile::Written::failed, QStringLiteral("eine Sicherung wurde eben zurückgeladen")};
    SaveResult result = m_saved.save(
        kSaveLabel, m_data,
        [this](const TodayData& data, QString* why) {
            const SafeFile::Written written = JSONFile<TodayData>(m_path).put(data, why);
            if (written != SafeFile::Written::done)
                qCWarning(lcToday) << "today.json not saved:" << *why;
            return written;
        },
        asked);
    if (result.kept()) {
        m_unsaved = false;
        setNoteUnsaved(QString());
        Q_EMIT saved();
    } else {
        takeBack(result.reason);
    }
    return result;
}

void TodayStore::setNoteUnsaved(const QString& reason)
{
    if (reason == m_noteUnsaved)
        return;
    m_noteUnsaved = reason;
    Q_EMIT unsavedChanged();
}

void TodayStore::takeBack(const QString& reason)
{
    // The note is text being written: putting the file's back would erase
    // what was just typed. It stays, marked unsaved, and is tried again.
    const QString note = m_data.note;
    if (note != m_saved.onDisk().note) {
        setNoteUnsaved(reason.isEmpty() ? QStringLiteral("unbekannter Fehler") : reason);
        m_retryTimer->start();
    } else {
        setNoteUnsaved(QString());
    }
    TodayData back = m_saved.onDisk();
    back.note = note;
    // Only the note, if anything, is left to write.
    m_unsaved = back != m_saved.onDisk();
    if (m_data == back)
        return;
    // What a restart would show: the views must not list what is not there.
    m_data = back;
    QSet<QUuid> open;
    for (const TaskItem& t : std::as_const(m_data.tasks)) {
        if (!t.done)
            open.insert(t.id);
    }
    if (m_due.removeIf([&](const TaskItem& t) { return !open.contains(t.id); }) > 0)
        Q_EMIT dueChanged();
    changed();
    if (!focusActive())
        setFocusState(std::nullopt, std::nullopt, double(m_data.focusMinutes) * 60);
}

// ---- Focus --------------------------------------------------------------------

double TodayStore::focusRemaining(const QDateTime& at) const
{
    if (m_focusEnd)
        return std::max(0.0, double(at.msecsTo(*m_focusEnd)) / 1000.0);
    if (m_focusPausedRemaining)
        return *m_focusPausedRemaining;
    return m_focusLength;
}

void TodayStore::setFocusState(std::optional<QDateTime> end, std::optional<double> paused, double length)
{
    if (end == m_focusEnd && paused == m_focusPausedRemaining && length == m_focusLength)
        return;
    m_focusEnd = std::move(end);
    m_focusPausedRemaining = paused;
    m_focusLength = length;
    Q_EMIT focusChanged();
    updateTick();
}

void TodayStore::startFocus()
{
    const QDateTime current = now();
    if (m_focusPausedRemaining) {
        setFocusState(current.addMSecs(qint64(std::llround(*m_focusPausedRemaining * 1000))), std::nullopt,
                      m_focusLength);
        return;
    }
    if (m_focusEnd)
        return;
    const double length = double(m_data.focusMinutes) * 60;
    setFocusState(current.addMSecs(qint64(length * 1000)), std::nullopt, length);
    m_reactions.focusStarted();
}

void TodayStore::pauseFocus()
{
    if (!m_focusEnd)
        return;
    setFocusState(std::nullopt, focusRemaining(now()), m_focusLength);
}

void TodayStore::stopFocus() { finishFocus(false); }

void TodayStore::adjustFocus(int minutes)
{
    const double delta = double(minutes) * 60;
    const QDateTime current = now();
    if (m_focusEnd) {
        const QDateTime floor = current.addSecs(60);
        QDateTime end = m_focusEnd->addMSecs(qint64(delta * 1000));
        if (end < floor)
            end = floor;
        const double moved = double(m_focusEnd->msecsTo(end)) / 1000.0;
        setFocusState(end, std::nullopt, m_focusLength + moved);
        return;
    }
    if (m_focusPausedRemaining) {
        const double rest = std::max(*m_focusPausedRemaining + delta, 60.0);
        setFocusState(std::nullopt, rest, m_focusLength + (rest - *m_focusPausedRemaining));
        return;
    }
    setFocusMinutes(m_data.focusMinutes + minutes);
}

void TodayStore::setFocusMinutes(qint64 minutes)
{
    m_data.focusMinutes = boundedMinutes(minutes);
    changed();
    if (!focusActive())
        setFocusState(std::nullopt, std::nullopt, double(m_data.focusMinutes) * 60);
    save();
}

void TodayStore::finishFocus(bool completed)
{
    const QDateTime current = now();
    const double spent = m_focusLength - focusRemaining(current);
    // Halves round away from zero.
    const qint64 minutes = std::llround(spent / 60.0);
    m_data.addFocus(minutes, current, timeZone());
    changed();
    setFocusState(std::nullopt, std::nullopt, double(m_data.focusMinutes) * 60);
    save();
    m_reactions.focusEnded();
    if (completed) {
        SystemSound::play(QStringLiteral("complete"));
        m_reactions.focusDone();
    }
}
