#include "platform/file_index.h"

#include "core/module_library.h"
#include "platform/tracker/tracker_module_api.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <mutex>

namespace {

const QString service = QStringLiteral("org.freedesktop.Tracker3.Miner.Files");

const TrackerModuleApi* module(QString* why)
{
    static std::once_flag once;
    static const TrackerModuleApi* api = nullptr;
    static QString error;
    std::call_once(once, [] {
        const auto* table = ModuleLibrary::table<TrackerModuleApi>("libquellix_tracker.so", trackerModuleEntry, &error);
        if (table && table->version == trackerModuleVersion)
            api = table;
        else if (table)
            error = QStringLiteral("version");
    });
    if (!api && why)
        *why = error;
    return api;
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
