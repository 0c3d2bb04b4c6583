#pragma once

#include "kit/export.h"

#include "features/today/rules/today_data.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>

QUELLIX_EXPORT_BEGIN

class TodayStore;

/// The desktop intents on the session bus (`ch.tarnwick.quellix`, one method
/// per intent, each answering with the sentence to show): what
/// `quellix --intent …` and desktop shortcuts call. Checks every argument
/// itself; an intent that did nothing (a cancelled screenshot, windows it
/// could not arrange) answers with an error and the reason. Main thread only.
class IntentService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "ch.tarnwick.quellix.Intents")
public:
    static IntentService& shared();

    /// Takes the bus name; false when the bus is missing or the name is taken.
    bool start();
    void stop();

public Q_SLOTS:
    Q_SCRIPTABLE QString AskAssistant(const QString& question);
    Q_SCRIPTABLE QString AddTask(const QString& title, qlonglong remindInMinutes);
    Q_SCRIPTABLE QString AddEvent(const QString& title, const QString& start, qlonglong minutes);
    Q_SCRIPTABLE QString StartFocus();
    Q_SCRIPTABLE QString StartTimer(qlonglong minutes);
    Q_SCRIPTABLE QString OpenIsland();
    Q_SCRIPTABLE QString ArrangeWindows();
    Q_SCRIPTABLE QString TakeScreenshot(const QString& mode, QString& path);

public:
    /// A task whose save failed is tried this many times more, this far apart.
    static constexpr int saveRetries = 4;
    static constexpr int saveRetryMs = 250;

private:
    IntentService() = default;
    void retryTaskSave(const QDBusMessage& call, const TaskItem& task, const QString& title, qlonglong remindInMinutes,
                       int left);
    static QString taskNotSaved(const QString& title, const QString& error);
    /// Answers the call with the refusal; the return value is then ignored.
    QString refuse(const QString& reason);
    /// Answers the call with the reason nothing was done, the same way.
    QString failWith(const QString& reason);
    static bool containsTask(const TodayStore& today, const QUuid& id);
    /// Takes the task off the list unless a failed save already did.
    static void dropTask(const TaskItem& task);

    bool m_registered = false;
};

QUELLIX_EXPORT_END
