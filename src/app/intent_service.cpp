#include "app/intent_service.h"

#include "core/safe_file.h"
#include "features/assistant/assistant.h"
#include "features/capture/screen_capture.h"
#include "features/island/island_controller.h"
#include "features/linara/window_manager.h"
#include "features/notion/calendar_appointments.h"
#include "features/notion/service/appointments.h"
#include "features/notion/service/notion_service.h"
#include "features/today/quick_timer.h"
#include "features/today/today_store.h"
#include "features/voice/rules/intent_rules.h"
#include "platform/clipboard_access.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLocale>
#include <QTimer>

#include <algorithm>

IntentService& IntentService::shared()
{
    static auto* instance = new IntentService;
    return *instance;
}

bool IntentService::start()
{
    if (m_registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QLatin1String(IntentRules::objectPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(QLatin1String(IntentRules::serviceName))) {
        bus.unregisterObject(QLatin1String(IntentRules::objectPath));
        return false;
    }
    m_registered = true;
    return true;
}

void IntentService::stop()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(IntentRules::serviceName));
    bus.unregisterObject(QLatin1String(IntentRules::objectPath));
    m_registered = false;
}

QString IntentService::refuse(const QString& reason)
{
    if (calledFromDBus())
        sendErrorReply(QLatin1String(IntentRules::invalidArgs), reason);
    return reason;
}

QString IntentService::failWith(const QString& reason)
{
    if (calledFromDBus())
        sendErrorReply(QLatin1String(IntentRules::failedName), reason);
    return reason;
}

QString IntentService::AskAssistant(const QString& question)
{
    if (question.trimmed().isEmpty())
        return refuse(QStringLiteral("Was möchtest du wissen?"));
    if (const auto bad = IntentRules::checkQuestion(question))
        return refuse(*bad);
    // One answer in a session of its own: the island's conversation stays
    // as it is and no card is shown.
    setDelayedReply(true);
    const QDBusMessage call = message();
    Assistant::shared().answerOnce(question, [call](const QString& answer, bool failed) {
        QDBusConnection::sessionBus().send(failed ? call.createErrorReply(QLatin1String(IntentRules::failedName), answer)
                                                  : call.createReply(answer));
    });
    return {};
}

QString IntentService::AddTask(const QString& title, qlonglong remindInMinutes)
{
    if (const auto bad = IntentRules::checkTitle(title))
        return refuse(*bad);
    if (const auto bad = IntentRules::checkRemindMinutes(remindInMinutes))
        return refuse(*bad);
    TodayStore& today = TodayStore::shared();
    const std::optional<QDateTime> remindAt = remindInMinutes >= 1
        ? std::optional<QDateTime>(QDateTime::currentDateTime().addSecs(remindInMinutes * 60))
        : std::nullopt;
    // Written at once, with its reminder; a failed save took it off the list.
    const TodayStore::TaskAdd add = today.addTask(title, remindAt);
    if (!add.task)
        return refuse(IntentRules::blankTaskDialog());
    if (add.saved.kept())
        return IntentRules::taskDialog(title, remindInMinutes);
    // As it stands, with its reminder: what a retry puts back.
    const TaskItem added = *add.task;
    if (!calledFromDBus())
        return taskNotSaved(title, add.saved.reason);
    // A save that failed is never confirmed. What failed it may pass (the
    // program short of descriptors for a moment): a few more tries, without
    // holding up the main thread, and the caller hears the outcome.
    setDelayedReply(true);
    retryTaskSave(message(), added, title, remindInMinutes, saveRetries);
    return {};
}

void IntentService::retryTaskSave(const QDBusMessage& call, const TaskItem& task, const QString& title,
                                  qlonglong remindInMinutes, int left)
{
    QTimer::singleShot(saveRetryMs, this, [this, call, task, title, remindInMinutes, left] {
        TodayStore& today = TodayStore::shared();
        // A save that failed took the task back off the list.
        if (!containsTask(today, task.id))
            today.replaceTasks(today.data().tasks + QList<TaskItem>{task});
        QString error;
        if (today.saveNow(&error)) {
            QDBusConnection::sessionBus().send(call.createReply(IntentRules::taskDialog(title, remindInMinutes)));
            return;
        }
        if (left > 1) {
            retryTaskSave(call, task, title, remindInMinutes, left - 1);
            return;
        }
        // Not on the list either: the answer and the list agree, and calling
        // again adds it once.
        dropTask(task);
        QDBusConnection::sessionBus().send(
            call.createErrorReply(QLatin1String(IntentRules::invalidArgs), taskNotSaved(title, error)));
    });
}

bool IntentService::containsTask(const TodayStore& today, const QUuid& id)
{
    return std::any_of(today.data().tasks.cbegin(), today.data().tasks.cend(), [&id](const TaskItem& t) { return t.id == id; });
}

void IntentService::dropTask(const TaskItem& task)
{
    TodayStore& today = TodayStore::shared();
    if (containsTask(today, task.id))
        today.remove(task);
}

QString IntentService::taskNotSaved(const QString& title, const QString& error)
{
    // The cause alone: the title says what was not saved.
    QString reason = SafeFile::reasonIn(error);
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return (reason.isEmpty() ? QStringLiteral("«%1» wurde nicht gesichert.").arg(title)
                             : QStringLiteral("«%1» wurde nicht gesichert: %2.").arg(title, reason))
        + QStringLiteral(" Die Aufgabe steht nicht auf der Liste.");
}

QString IntentService::AddEvent(const QString& title, const QString& start, qlonglong minutes)
{
    if (title.trimmed().isEmpty())
        return refuse(QStringLiteral("Wie heisst der Termin?"));
    if (const auto bad = IntentRules::checkTitle(title))
        return refuse(*bad);
    if (const auto bad = IntentRules::checkEventMinutes(minutes))
        return refuse(*bad);
    const std::optional<QDateTime> at = IntentRules::parseStart(start);
    if (!at)
        return refuse(QStringLiteral("«%1» ist kein Zeitpunkt: so geht es: 2026-12-24T18:00.").arg(start));
    setDelayedReply(true);
    const QDBusMessage call = message();
    const QString when = QLocale().toString(*at, QStringLiteral("ddd d. MMM, HH:mm"));
    Appointments::add(NotionService::shared(), CalendarAppointments::saver(), title, *at, minutes, false, [call, title, when](const Appointments::Result& result) {
        // An appointment that was not made is never answered as done.
        QDBusConnection::sessionBus().send(
            result.kind == Appointments::Result::Kind::failed
                ? call.createErrorReply(QLatin1String(IntentRules::failedName), result.text)
                : call.createReply(IntentRules::eventDialog(title, when, result.kind == Appointments::Result::Kind::notion)));
    });
    return {};
}

QString IntentService::StartFocus()
{
    TodayStore& today = TodayStore::shared();
    today.startFocus();
    return IntentRules::focusDialog(today.data().focusMinutes);
}

QString IntentService::StartTimer(qlonglong minutes)
{
    if (const auto bad = IntentRules::checkTimerMinutes(minutes))
        return refuse(*bad);
    QuickTimer::shared().start(double(minutes));
    return IntentRules::timerDialog(minutes);
}

QString IntentService::OpenIsland()
{
    IslandController::shared().open(std::nullopt, true, false);
    return {};
}

QString IntentService::ArrangeWindows()
{
    if (const std::optional<QString> why = WindowManager::shared().arrangeRow())
        return failWith(*why + QLatin1Char('.'));
    return {};
}

QString IntentService::TakeScreenshot(const QString& mode, QString& path)
{
    std::optional<CaptureMode> chosen;
    if (mode == QLatin1String("screen"))
        chosen = CaptureMode::screen;
    else if (mode == QLatin1String("window"))
        chosen = CaptureMode::window;
    else if (mode == QLatin1String("area"))
        chosen = CaptureMode::area;
    if (!chosen)
        return refuse(QStringLiteral("Die Aufnahme ist «screen», «window» oder «area»."));
    setDelayedReply(true);
    const QDBusMessage call = message();
    ScreenCapture::shared().capture(*chosen, [call](const ScreenCapture::Outcome& outcome) {
        using R = IntentRules::ScreenshotResult;
        const R copied = ClipboardAccess::shared().confirmsWrites() ? R::saved : R::savedUnconfirmed;
        const R result = outcome.result == ScreenCapture::Result::saved        ? (outcome.copied ? copied : R::savedNotCopied)
                         : outcome.result == ScreenCapture::Result::cancelled  ? R::cancelled
                         : outcome.result == ScreenCapture::Result::notAllowed ? R::notAllowed
                                                                               : R::failed;
        // Cancelled, refused or failed: nothing was saved, and the caller's
        // exit status says so.
        QDBusConnection::sessionBus().send(
            result == R::saved || result == R::savedUnconfirmed || result == R::savedNotCopied ? call.createReply(QVariantList{IntentRules::screenshotDialog(result), outcome.path})
                               : call.createErrorReply(QLatin1String(IntentRules::failedName), IntentRules::screenshotDialog(result)));
    });
    path.clear();
    return {};
}
