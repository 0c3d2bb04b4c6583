#include "features/systemtools/system_tool_preferences.h"

#include "core/defaults.h"
#include "core/paths.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

SystemToolPreferences& SystemToolPreferences::shared()
{
    static Defaults* store = [] {
        const QString suite = suiteName();
        return suite.isEmpty() ? &Defaults::standard() : new Defaults(suite);
    }();
    static auto* prefs = new SystemToolPreferences(*store);
    return *prefs;
}

QString SystemToolPreferences::suiteName()
{
    if (!Paths::isOverridden())
        return {};
    return QStringLiteral("ch.tarnwick.quellix.systemtools.test.") + QFileInfo(Paths::dataDirectory()).fileName();
}

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
} // namespace

SystemToolPreferences::SystemToolPreferences(Defaults& store, QObject* parent) : QObject(parent), m_store(store)
{
    // Only a stored boolean counts; anything else reads as the default.
#define QUELLIX_STP_LOAD(name, Name, suffix, fallback) \
    { \
        const QVariant v = m_store.object(key(suffix)); \
        m_##name = v.metaType().id() == QMetaType::Bool ? v.toBool() : fallback; \
    }
    QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_STP_LOAD)
#undef QUELLIX_STP_LOAD
    // A value that is no list of strings reads as empty.
    const QStringList apps = m_store.stringList(key(SettingsKey::systemtoolsAwakeApps));
    m_awakeApps = QSet<QString>(apps.cbegin(), apps.cend());
    m_ready = true;
}

#define QUELLIX_STP_SETTER(name, Name, suffix, fallback) \
    void SystemToolPreferences::set##Name(bool value) \
    { \
        const bool changed = m_##name != value; \
        m_##name = value; \
        save(); \
        if (changed) \
            Q_EMIT name##Changed(); \
    }
QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_STP_SETTER)
#undef QUELLIX_STP_SETTER

void SystemToolPreferences::setAwakeApps(const QSet<QString>& apps)
{
    const bool changed = m_awakeApps != apps;
    m_awakeApps = apps;
    save();
    if (changed)
        Q_EMIT awakeAppsChanged();
}

bool SystemToolPreferences::samplingNeeded() const
{
    return m_monitorCPU || m_monitorMemory || m_monitorDisk || m_monitorNetwork || m_monitorPower || m_alertCPU
        || m_alertMemory || m_alertDisk || m_alertBattery;
}

void SystemToolPreferences::save()
{
    if (!m_ready)
        return;
#define QUELLIX_STP_SAVE(name, Name, suffix, fallback) m_store.set(key(suffix), m_##name);
    QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_STP_SAVE)
#undef QUELLIX_STP_SAVE
    QStringList apps(m_awakeApps.cbegin(), m_awakeApps.cend());
    std::sort(apps.begin(), apps.end());
    m_store.set(key(SettingsKey::systemtoolsAwakeApps), apps);
    Q_EMIT saved();
}
