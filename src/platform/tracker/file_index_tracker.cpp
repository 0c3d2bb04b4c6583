#include "platform/file_index.h"

#include "core/module_library.h"
#include "platform/tracker/tracker_module_api.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>


namespace {

const QString service = QStringLiteral("org.freedesktop.Tracker3.Miner.Files");

const TrackerModuleApi* module(QString* why)
{
    return ModuleLibrary::openOnce<TrackerModuleApi>("libquellix_tracker.so", trackerModuleEntry, trackerModuleVersion, why);
}

} // namespace

namespace FileIndex {

bool running()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

std::optional<QList<File>> find(const QString& term, const QString& folder, int limit, QString* why)
{
    QString error;
    const TrackerModuleApi* api = module(&error);
    std::optional<QList<File>> found;
    if (api)
        found = api->find(service, term, folder, limit, &error);
    if (!found) {
        qWarning("file index: %s", qPrintable(error));
        if (why)
            *why = QStringLiteral("Die Dateisuche des Desktops (Tracker) antwortet nicht.");
    }
    return found;
}

} // namespace FileIndex
