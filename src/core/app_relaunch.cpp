#include "core/app_relaunch.h"

#include "core/paths.h"

#include <QCoreApplication>
#include <QProcess>

namespace AppRelaunch {

QStringList shellArguments(qint64 pid, const QString& opening, const QString& removing)
{
    // Wait (at most 30 s) until the old process is gone, so the new copy never
    // meets it and gives up as a second copy.
    QString script = QStringLiteral(
        "i=0; while kill -0 \"$1\" 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; "
        "\"$2\" >/dev/null 2>&1 </dev/null &");
    QStringList args{QStringLiteral("-c"), QString(), QStringLiteral("sh"), QString::number(pid), opening};
    if (!removing.isEmpty()) {
        script += QStringLiteral(" rm -rf -- \"$3\"");
        args << removing;
    }
    args[1] = script;
    return args;
}

void now(const QString& removing, const QString& opening)
{
    const QString target = opening.isEmpty() ? Paths::executable() : opening;
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            shellArguments(QCoreApplication::applicationPid(), target, removing));
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace AppRelaunch
