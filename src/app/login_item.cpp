#include "app/login_item.h"

#include "core/paths.h"
#include "core/regular_file.h"
#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kPrefix = QStringLiteral("Anmeldeobjekt konnte nicht geändert werden: ");

} // namespace

QString LoginItem::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/quellix.desktop");
}

bool LoginItem::enabled()
{
    const RegularFile::Contents contents = RegularFile::read(path(), 1024 * 1024);
    if (!contents.ok())
        return false;
    const QList<QByteArray> lines = contents.bytes.split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

QString LoginItem::execLine(const QString& executable)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; then the whole
    // value escapes its backslashes once more, and % is doubled for the
    // field codes.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

std::optional<QString> LoginItem::set(bool on)
{
    const QString file = path();
    if (!on) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            return kPrefix + QStringLiteral("Die Datei %1 lässt sich nicht entfernen.").arg(file);
        return std::nullopt;
    }
    const QString exec = Paths::executable();
    if (exec.contains(u'\n') || exec.contains(u'\r'))
        return kPrefix + QStringLiteral("Der Programmpfad enthält einen Zeilenumbruch.");
    // TryExec: once the program is removed (a package purged), the session
    // skips the entry instead of starting a missing file. A plain string
    // value, so only its backslashes are escaped.
    QString tryExec = exec;
    tryExec.replace(u'\\', QStringLiteral("\\\\"));
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quellix\nTryExec=") + tryExec
        + QStringLiteral("\nExec=") + execLine(exec)
        + QStringLiteral("\nIcon=quellix\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // The reason comes in German, with the system's own words at most in
    // its frame.
    QString error;
    if (!SafeFile::write(file, entry.toUtf8(), &error))
        return kPrefix + error;
    return std::nullopt;
}
