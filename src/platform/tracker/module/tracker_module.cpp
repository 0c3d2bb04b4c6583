// Tracker 3's SPARQL library behind the platform library's file index. The
// typed text goes into the query only as a bound parameter, never as text
// of the query itself.
#include "platform/tracker/tracker_module_api.h"

#include <libtracker-sparql/tracker-sparql.h>

#include <QTimeZone>

#include <mutex>

namespace {

// Names below the folder that contain the term, case and accents folded on
// both sides; the newest first.
constexpr const char* query =
    "SELECT ?url ?modified WHERE { "
    "?file a nfo:FileDataObject ; nie:url ?url ; nfo:fileName ?name ; nfo:fileLastModified ?modified . "
    "FILTER (STRSTARTS(?url, ~folder) && CONTAINS(tracker:unaccent(LCASE(?name)), tracker:unaccent(LCASE(~term)))) "
    "} ORDER BY DESC(?modified) LIMIT ~limit";

std::mutex connectionLock;
TrackerSparqlConnection* connection = nullptr;
QString connectedTo;

QString takeError(GError* error)
{
    const QString out = error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unbekannter Fehler");
    if (error)
        g_error_free(error);
    return out;
}

std::optional<QList<FileIndex::File>> find(const QString& service, const QString& term, const QString& folder, int limit,
                                           QString* why)
{
    std::lock_guard guard(connectionLock);
    GError* error = nullptr;
    if (!connection || connectedTo != service) {
        if (connection)
            g_object_unref(connection);
        connection = tracker_sparql_connection_bus_new(service.toUtf8().constData(), nullptr, nullptr, &error);
        connectedTo = service;
        if (!connection) {
            *why = takeError(error);
            return std::nullopt;
        }
    }
    TrackerSparqlStatement* statement = tracker_sparql_connection_query_statement(connection, query, nullptr, &error);
    if (!statement) {
        *why = takeError(error);
        return std::nullopt;
    }
    // Written the way the miner writes its addresses.
    gchar* folderUrl = g_filename_to_uri((folder + u'/').toLocal8Bit().constData(), nullptr, nullptr);
    tracker_sparql_statement_bind_string(statement, "folder", folderUrl ? folderUrl : "file:///-");
    g_free(folderUrl);
    tracker_sparql_statement_bind_string(statement, "term", term.toUtf8().constData());
    tracker_sparql_statement_bind_int(statement, "limit", limit);
    TrackerSparqlCursor* cursor = tracker_sparql_statement_execute(statement, nullptr, &error);
    g_object_unref(statement);
    if (!cursor) {
        // The miner went away: the next call connects anew.
        g_object_unref(connection);
        connection = nullptr;
        *why = takeError(error);
        return std::nullopt;
    }
    QList<FileIndex::File> out;
    while (tracker_sparql_cursor_next(cursor, nullptr, &error)) {
        const char* url = tracker_sparql_cursor_get_string(cursor, 0, nullptr);
        const char* modified = tracker_sparql_cursor_get_string(cursor, 1, nullptr);
        if (!url)
            continue;
        gchar* path = g_filename_from_uri(url, nullptr, nullptr);
        if (!path)
            continue;
        out.append({QString::fromLocal8Bit(path), QDateTime::fromString(QString::fromUtf8(modified ? modified : ""), Qt::ISODate)});
        g_free(path);
    }
    g_object_unref(cursor);
    if (error) {
        *why = takeError(error);
        return std::nullopt;
    }
    return out;
}

const TrackerModuleApi table{trackerModuleVersion, &find};

} // namespace

extern "C" QUELLIX_EXPORT const TrackerModuleApi* quellix_tracker_module()
{
    return &table;
}
