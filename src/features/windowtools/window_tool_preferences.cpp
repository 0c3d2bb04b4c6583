#include "features/windowtools/window_tool_preferences.h"

#include "core/defaults.h"
#include "core/paths.h"

#include <QFileInfo>

#include <cmath>

namespace {

using Action = WindowToolPreferences::DockClickAction;

QVariant stored(bool v) { return v; }
QVariant stored(Action v) { return RawEnum::rawValue(v); }
QVariant stored(const QString& v) { return v; }
QVariant stored(double v) { return v; }

void read(const Defaults& s, const char* key, bool& out) { out = s.boolValue(QLatin1String(key)); }
void read(const Defaults& s, const char* key, Action& out)
{
    out = RawEnum::fromRawValue<Action>(s.string(QLatin1String(key)).value_or(QString())).value_or(Action::none);
}
void read(const Defaults& s, const char* key, QString& out) { out = s.string(QLatin1String(key)).value_or(QString()); }
void read(const Defaults& s, const char* key, double& out)
{
    const double v = s.doubleValue(QLatin1String(key));
    out = v > 0 ? std::max(0.2, std::min(v, 2.0)) : 0.4;
}

} // namespace

QString WindowToolPreferences::title(DockClickAction action)
{
    switch (action) {
    case DockClickAction::none: return QStringLiteral("Unverändert");
    case DockClickAction::minimize: return QStringLiteral("Vorderstes Fenster minimieren");
    case DockClickAction::hide: return QStringLiteral("App ausblenden");
    case DockClickAction::cycle: return QStringLiteral("Nächstes Fenster");
    }
    return {};
}

QString WindowToolPreferences::suiteName()
{
    if (!Paths::isOverridden())
        return QString::fromLatin1(Defaults::standardSuite);
    return QStringLiteral("ch.tarnwick.quellix.test.windowTools.") + QFileInfo(Paths::dataDirectory()).fileName();
}

WindowToolPreferences& WindowToolPreferences::shared()
{
    static auto* instance = [] {
        const QString suite = suiteName();
        Defaults* store = suite == QLatin1String(Defaults::standardSuite) ? &Defaults::standard() : new Defaults(suite);
        return new WindowToolPreferences(*store);
    }();
    return *instance;
}

WindowToolPreferences::WindowToolPreferences(Defaults& store, QObject* parent) : QObject(parent), m_store(store)
{
#define QUELLIX_WTP_LOAD(Type, name, Name, key) read(m_store, key, m_##name);
    QUELLIX_WINDOW_TOOL_PREFS(QUELLIX_WTP_LOAD)
#undef QUELLIX_WTP_LOAD
}

#define QUELLIX_WTP_SETTER(Type, name, Name, key) \
    void WindowToolPreferences::set##Name(Type value) \
    { \
        m_store.set(QLatin1String(key), stored(value)); \
        if (m_##name == value) \
            return; \
        m_##name = value; \
        Q_EMIT name##Changed(); \
        Q_EMIT changed(); \
    }
QUELLIX_WINDOW_TOOL_PREFS(QUELLIX_WTP_SETTER)
#undef QUELLIX_WTP_SETTER
