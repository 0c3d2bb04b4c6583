#pragma once

#include "kit/export.h"

#include <QDBusContext>
#include <QObject>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// The desktop intents on the session bus (`ch.tarnwick.quellix`, one method
/// per intent, each answering with the sentence to show): what
/// `quellix --intent …` and desktop shortcuts call. Checks every argument
/// itself. Main thread only.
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

private:
    IntentService() = default;
    /// Answers the call with the refusal; the return value is then ignored.
    QString refuse(const QString& reason);

    bool m_registered = false;
};

QUELLIX_EXPORT_END
