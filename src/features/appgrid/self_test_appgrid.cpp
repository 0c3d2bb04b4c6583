#include "core/self_test.h"

#include "core/safe_file.h"
#include "features/appgrid/app_grid_controller.h"
#include "platform/desktop_entries.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace SelfTest {

void appGridFindsApps()
{
    // An entry of its own, in the user's applications folder for the length
    // of the check, stands in for an application every desktop has.
    const QString name = QStringLiteral("Quellix Selbsttest");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    const QString file = folder + QStringLiteral("/ch.tarnwick.quellix.selftest.desktop");
    QDir().mkpath(folder);
    const bool written = SafeFile::write(file, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true\nNoDisplay=false\n")
                                                    .arg(name)
                                                    .toUtf8());
    QList<AppEntry> apps;
    bool found = false;
    // The desktop-entry cache hears of the new file through a folder watch.
    QDeadlineTimer deadline(6000);
    while (written && !found) {
        apps = AppGridController::installedApps();
        found = std::any_of(apps.cbegin(), apps.cend(), [&](const AppEntry& a) { return a.name == name; });
        if (found || deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    // A spoken "öffne quellix selbsttest" looks the name up the same way,
    // in lower case as it is heard.
    const std::optional<DesktopEntry> spoken =
        found ? DesktopEntries::byName(name.toLower(), DesktopEntries::shared().all()) : std::nullopt;
    QFile::remove(file);
    check(QStringLiteral("App-Raster findet ") + name, found, QString::number(apps.size()) + QStringLiteral(" Apps"));
    check(QStringLiteral("Sprachbefehl findet App"), spoken && spoken->name == name);
}

} // namespace SelfTest
