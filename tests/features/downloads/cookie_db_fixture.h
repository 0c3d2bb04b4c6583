#pragma once

// A cookie database in the web engine's layout (the columns the program
// reads), standing in for a profile in which the user signed in.

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace CookieDbFixture {

/// Writes "Cookies" into `profile` with the given VALUES rows of
/// (creation_utc, host_key, name, value, encrypted_value, path, expires_utc,
/// is_secure); expires_utc counts microseconds since 1601.
inline bool write(const QString& profile, const QString& rows)
{
    bool ok = QDir().mkpath(profile);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cookie-fixture"));
        db.setDatabaseName(QDir(profile).filePath(QStringLiteral("Cookies")));
        ok = ok && db.open();
        QSqlQuery q(db);
        ok = ok
            && q.exec(QStringLiteral("CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, "
                                     "encrypted_value BLOB, path TEXT, expires_utc INTEGER, is_secure INTEGER)"))
            && q.exec(QStringLiteral("INSERT INTO cookies VALUES ") + rows);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cookie-fixture"));
    return ok;
}

} // namespace CookieDbFixture
