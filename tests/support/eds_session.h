#pragma once

// A calendar store for tests: local Evolution Data Server sources written as
// key files into the test's own XDG folders, their objects as iCalendar
// files. The services start by D-Bus activation on the test's session bus
// at the first request, so everything must be written before that.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace EdsSession {

/// Why the store cannot run here, or empty.
inline QString missing()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/libexec/evolution-calendar-factory")) ||
        !QFileInfo::exists(QStringLiteral("/usr/libexec/evolution-source-registry")))
        return QStringLiteral("evolution-data-server is not installed");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QStringLiteral("no session bus of the test's own");
    return {};
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/// A local calendar ("events") or task list ("tasks") named `title` whose
/// objects are `body` (VEVENT/VTODO blocks, VTIMEZONEs).
inline bool addSource(const QString& uid, const QString& title, const QString& color, bool tasks, const QByteArray& body)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (config.isEmpty() || data.isEmpty())
        return false;
    const QString section = tasks ? QStringLiteral("Task List") : QStringLiteral("Calendar");
    const QByteArray source = QStringLiteral("[Data Source]\nDisplayName=%1\nEnabled=true\nParent=local-stub\n\n"
                                             "[%2]\nBackendName=local\nColor=%3\nSelected=true\n")
                                  .arg(title, section, color)
                                  .toUtf8();
    const QString folder = tasks ? QStringLiteral("tasks") : QStringLiteral("calendar");
    const QString file = tasks ? QStringLiteral("tasks.ics") : QStringLiteral("calendar.ics");
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quellix tests//DE\r\n" + body +
                           "END:VCALENDAR\r\n";
    return write(config + QStringLiteral("/evolution/sources/%1.source").arg(uid), source) &&
           write(data + QStringLiteral("/evolution/%1/%2/%3").arg(folder, uid, file), ics);
}

} // namespace EdsSession
