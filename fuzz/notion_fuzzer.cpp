// Answers of the Notion API: the search, a database's properties, a query
// and the dates in it. Whatever arrives is read without harm, and what the
// readers give back holds what the program relies on.

#include "features/notion/rules/notion_kit.h"
#include "features/notion/rules/notion_sync.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const NotionKit::Database& db : NotionKit::parseDatabases(body))
        require(!db.title.isEmpty());
    const NotionKit::Mapping fallback{QStringLiteral("Name"), QStringLiteral("Fällig"),
                                      NotionKit::Mapping::Done::checkbox(QStringLiteral("Erledigt"))};
    const std::optional<NotionKit::Mapping> mapping = NotionKit::mapping(body);
    if (mapping) {
        // The stored form reads back as the same mapping.
        require(NotionKit::Mapping::fromJson(mapping->toJson()) == mapping);
    }
    const QTimeZone zone = QTimeZone::utc();
    const QList<RemoteTask> pages = NotionSync::parseQuery(body, mapping.value_or(fallback), zone);
    const NotionSync::Result merged = NotionSync::merge({}, pages, QDateTime::fromSecsSinceEpoch(0, zone),
                                                        mapping.value_or(fallback));
    require(merged.tasks.size() <= merged.added);
    const std::optional<QDateTime> date = NotionSync::parseDate(QString::fromUtf8(body), zone);
    require(!date || date->isValid());
    return 0;
}
