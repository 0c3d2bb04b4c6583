#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Everything the program knows about the shape of the Notion REST API: the
/// records of a database and its property mapping, the readers of answers and
/// the writers of request bodies, and the German texts of failed requests.
/// No network, no clock: the service hands the bytes and the time zone in.
/// Readers never fail: unreadable or mistyped input gives an empty list or
/// nothing. Pure; any thread.
namespace NotionKit {

inline constexpr const char* apiVersion = "2022-06-28";
/// The default origin of the API; the service appends "/v1/" and the routes.
inline constexpr const char* defaultOrigin = "https://api.notion.com";
/// Where the user creates an internal integration.
inline constexpr const char* integrationsPage = "https://www.notion.so/profile/integrations";
/// The largest answer that is read; a longer one counts as failed.
inline constexpr qint64 maxAnswerBytes = 8 * 1024 * 1024;
inline constexpr int maxTitleCharacters = 2000;

/// A database the integration can see.
struct Database {
    QString id;
    QString title;

    QJsonValue toJson() const;
    static std::optional<Database> fromJson(const QJsonValue& json);
    friend bool operator==(const Database&, const Database&) = default;
};

/// Which properties of a database carry a task's title, date and done state.
struct Mapping {
    /// A checkbox property, or a status property with the option meaning done
    /// and, where there is one, the option an open task gets.
    struct Done {
        enum class Kind { checkbox, status };
        Kind kind = Kind::checkbox;
        /// The checkbox's or the status property's name.
        QString property;
        /// Status only.
        QString done;
        std::optional<QString> open;

        static Done checkbox(const QString& name) { return {Kind::checkbox, name, {}, std::nullopt}; }
        static Done status(const QString& name, const QString& done, std::optional<QString> open)
        {
            return {Kind::status, name, done, std::move(open)};
        }

        /// {"checkbox":{"_0":name}} or {"status":{"property":…,"done":…,"open":…}}.
        QJsonValue toJson() const;
        /// Exactly one of the two keys; anything else fails.
        static std::optional<Done> fromJson(const QJsonValue& json);
        friend bool operator==(const Done&, const Done&) = default;
    };

    QString title;
    std::optional<QString> date;
    std::optional<Done> done;

    QJsonValue toJson() const;
    static std::optional<Mapping> fromJson(const QJsonValue& json);
    friend bool operator==(const Mapping&, const Mapping&) = default;
};

/// True for an id that may enter a request path: 1 to 64 of [0-9A-Za-z-].
bool isSafeId(const QString& id);

/// The databases of a search answer, in answer order; pages and results
/// without a string "id" are skipped; an empty title reads "Ohne Titel".
QList<Database> parseDatabases(const QByteArray& body);
/// The mapping of a database object; nothing without a title property.
std::optional<Mapping> mapping(const QByteArray& body);

/// The body of a new page in the database: the title (cut to 2000
/// characters), the date when the mapping has one and a start is given, and
/// the done state where the mapping can carry it.
QJsonObject createPageBody(const QString& database, const Mapping& mapping, const QString& title,
                           const std::optional<QDateTime>& start, const std::optional<QDateTime>& end, bool allDay,
                           bool done, const QTimeZone& timeZone);
/// The "id" of a page-creation answer.
std::optional<QString> pageID(const QByteArray& body);
/// Sets the done state; nothing when the mapping cannot carry it.
std::optional<QJsonObject> doneBody(const Mapping& mapping, bool done);
/// Sets (a date) or empties (none) the date property; nothing without one.
std::optional<QJsonObject> dateBody(const Mapping& mapping, const std::optional<QDateTime>& date,
                                    const QTimeZone& timeZone);
/// The German sentence for an answer outside 200…299.
QString errorMessage(int status, const QByteArray& body);

/// "yyyy-MM-dd" in the zone for all-day dates, else the internet date-time
/// with the zone's offset ("Z" for a zero offset), whole seconds.
QString isoDate(const QDateTime& date, bool allDay, const QTimeZone& timeZone);
/// The done entry of a page's properties; nothing where none is set.
std::optional<QJsonObject> doneProperty(const Mapping& mapping, bool done);

} // namespace NotionKit

/// A chosen database with its mapping, stored as
/// {"database":{"id","title"},"mapping":{…}}.
struct NotionTarget {
    NotionKit::Database database;
    NotionKit::Mapping mapping;

    QJsonValue toJson() const;
    static std::optional<NotionTarget> fromJson(const QJsonValue& json);
    friend bool operator==(const NotionTarget&, const NotionTarget&) = default;
};

QUELLIX_EXPORT_END
