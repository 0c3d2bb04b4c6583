#include "kit/module_profile.h"

#include <array>

namespace {

struct ProfileInfo {
    const char* raw;
    const char* title;
    const char* subtitle;
};

const std::array<ProfileInfo, 4> profiles{{
    {"essentials", "Alltag", "Insel, Heute, Bildschirmfotos, Downloads und Dateien"},
    {"productivity", "Produktiv", "Zusätzlich Fenster, Zwischenablage, Textbausteine und Links"},
    {"development", "Entwicklung", "Produktiv mit Claude Code und Entwicklerleiste"},
    {"all", "Alle Werkzeuge", "Alle Module einschalten; Berechtigungen bleiben freiwillig"},
}};

} // namespace

const QList<ModuleProfile>& ModuleProfile::allCases()
{
    static const QList<ModuleProfile> list{essentials, productivity, development, all};
    return list;
}

std::optional<ModuleProfile> ModuleProfile::fromRawValue(const QString& raw)
{
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (raw == QLatin1String(profiles[i].raw))
            return ModuleProfile(static_cast<Value>(i));
    }
    return std::nullopt;
}

QString ModuleProfile::rawValue() const { return QString::fromLatin1(profiles[m_value].raw); }
QString ModuleProfile::title() const { return QString::fromUtf8(profiles[m_value].title); }
QString ModuleProfile::subtitle() const { return QString::fromUtf8(profiles[m_value].subtitle); }

ModuleSet ModuleProfile::modules() const
{
    ModuleSet set{Module::island, Module::today, Module::screenshots, Module::downloads, Module::zeru};
    if (m_value == essentials)
        return set;
    set.unite(ModuleSet{Module::linara, Module::clipboard, Module::snippets, Module::links, Module::dial, Module::appGrid});
    if (m_value == productivity)
        return set;
    set.unite(ModuleSet{Module::agent, Module::devBar});
    if (m_value == development)
        return set;
    return ModuleSet(Module::allCases().begin(), Module::allCases().end());
}
