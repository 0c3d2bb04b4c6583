#include "core/self_test.h"

#include "core/json_file.h"
#include "core/paths.h"
#include "features/today/today_store.h"

#include <QtMath>

namespace SelfTest {

void today()
{
    TodayStore& store = TodayStore::shared();

    (void)store.addTask(QStringLiteral("  Zahnarzt   anrufen "));
    const QList<TaskItem> open = store.openTasks();
    const std::optional<TaskItem> added = open.isEmpty() ? std::nullopt : std::optional<TaskItem>(open.constLast());
    check(QStringLiteral("Aufgabe wird bereinigt hinzugefügt"), added && added->title == QStringLiteral("Zahnarzt anrufen"),
          added ? added->title : QStringLiteral("keine offene Aufgabe"));

    const auto find = [&store](const QUuid& id) -> std::optional<TaskItem> {
        for (const TaskItem& task : store.data().tasks) {
            if (task.id == id)
                return task;
        }
        return std::nullopt;
    };
    if (added) {
        store.remind(*added, ReminderPreset::in15Minutes);
        const auto reminded = find(added->id);
        check(QStringLiteral("Erinnerung in 15 Minuten gesetzt"),
              reminded && reminded->remindAt && QDateTime::currentDateTimeUtc().secsTo(*reminded->remindAt) > 800);
        store.toggle(*added);
        const auto toggled = find(added->id);
        check(QStringLiteral("Erledigt entfernt die Erinnerung"), !toggled || !toggled->remindAt);
    }

    store.setNote(QStringLiteral("Notiz bleibt"));
    store.saveNow();
    const auto saved = JSONFile<TodayData>(Paths::dataFile(QStringLiteral("today.json"))).load();
    check(QStringLiteral("Heute wird als JSON gespeichert"), saved && saved->note == QStringLiteral("Notiz bleibt"),
          saved ? saved->note : QStringLiteral("today.json nicht lesbar"));

    store.startFocus();
    check(QStringLiteral("Fokus läuft"), store.focusRunning());

    const double before = store.focusRemaining(QDateTime::currentDateTimeUtc());
    store.adjustFocus(5);
    const double after = store.focusRemaining(QDateTime::currentDateTimeUtc());
    check(QStringLiteral("Fokus +5 Minuten"), qAbs((after - before) - 300) < 2,
          QStringLiteral("%1 s").arg(after - before, 0, 'f', 1));

    store.pauseFocus();
    check(QStringLiteral("Fokus pausiert"), !store.focusRunning() && store.focusActive());

    store.finishFocus(false);
    check(QStringLiteral("Fokus beendet"), !store.focusActive());
}

} // namespace SelfTest
