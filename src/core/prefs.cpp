#include "core/prefs.h"

#include "core/defaults.h"
#include "core/paths.h"

#include <QFileInfo>

QString Prefs::suiteName()
{
    if (!Paths::isOverridden())
        return QString::fromLatin1(Defaults::standardSuite);
    return QStringLiteral("ch.tarnwick.quellix.test.") + QFileInfo(Paths::dataDirectory()).fileName();
}

Prefs& Prefs::shared()
{
    static Prefs* prefs = new Prefs;
    return *prefs;
}

Prefs::Prefs()
{
    const QString suite = suiteName();
    m_store = suite == QLatin1String(Defaults::standardSuite) ? &Defaults::standard() : new Defaults(suite);
    m_islandKeepNotices = m_store->boolValue(QStringLiteral("island.keepNotices"));
}

void Prefs::setIslandKeepNotices(bool value)
{
    m_store->set(QStringLiteral("island.keepNotices"), value);
    if (m_islandKeepNotices == value)
        return;
    m_islandKeepNotices = value;
    Q_EMIT islandKeepNoticesChanged();
}
