#include "core/announce.h"

#include "core/run.h"

#include <QDateTime>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

namespace Announce {

bool screenReaderRunning()
{
    // Asked at most every 10 s: every toast comes through here on the main thread.
    static qint64 askedAt = -1;
    static bool running = false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (askedAt >= 0 && now - askedAt < 10'000)
        return running;
    askedAt = now;
    running = false;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface props(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    if (!props.isValid())
        return false;
    props.setTimeout(200);
    QDBusReply<QDBusVariant> reply = props.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"),
                                                QStringLiteral("ScreenReaderEnabled"));
    running = reply.isValid() && reply.value().variant().toBool();
    return running;
}

QStringList speechArguments(const QString& text, bool urgent)
{
    // "--" keeps a text that begins with a dash from being read as an option.
    QStringList args{QStringLiteral("-P"), urgent ? QStringLiteral("important") : QStringLiteral("text"),
                     QStringLiteral("--"), text};
    return args;
}

void say(const QString& text, bool urgent)
{
    if (text.isEmpty() || !screenReaderRunning())
        return;
    const QString tool = Run::which(QStringLiteral("spd-say"));
    if (tool.isEmpty())
        return;
    Run::async(tool, speechArguments(text, urgent), 10, Run::Locale::user);
}

} // namespace Announce
