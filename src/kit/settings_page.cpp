#include "kit/settings_page.h"

#include <array>

namespace {

struct PageInfo {
    const char* raw;
    const char* title;
    const char* symbol;
    bool hasModule;
    SettingsPage::Group group;
};

using G = SettingsPage::Group;

const std::array<PageInfo, SettingsPage::count> pages{{
    {"windowTools", "Fenster und Leiste", "macwindow", true, G::tools},
    {"cleaner", "Bereinigen", "sparkles", true, G::tools},
    {"uninstaller", "Apps entfernen", "trash", true, G::tools},
    {"homebrew", "Homebrew", "shippingbox", true, G::tools},
    {"appUpdates", "App-Updates", "arrow.down.app", true, G::tools},
    {"diskInstaller", "Disk-Image-Installation", "externaldrive", true, G::tools},
    {"systemMonitor", "Systemmonitor", "gauge.with.dots.needle.50percent", true, G::tools},
    {"keepAwakeRules", "Wachhalten mit Regeln", "cup.and.saucer", true, G::tools},
    {"quickTools", "Schnellwerkzeuge", "command", true, G::tools},
    {"cleaning", "Reinigungsmodus", "keyboard", true, G::tools},
    {"mouse", "Maus und Eingabe", "computermouse", true, G::tools},
    {"finder", "Einfügen als reiner Text", "folder", true, G::tools},
    {"quitProtection", "Schutz vor versehentlichem Beenden", "hand.raised", true, G::tools},
    {"autoQuit", "Nach letztem Fenster beenden", "xmark.app", true, G::tools},
    {"audioDevices", "Audiogeräte", "hifispeaker", true, G::tools},
    {"ocr", "Text und QR erkennen", "text.viewfinder", true, G::tools},
    {"scratchpad", "Notizblock", "note.text", true, G::tools},
    {"processes", "Prozesse und Ports", "terminal", true, G::tools},
    {"general", "Allgemein", "gearshape", false, G::general},
    {"features", "Funktionen", "square.grid.2x2", false, G::general},
    {"clipboard", "Zwischenablage", "doc.on.clipboard", true, G::tools},
    {"links", "Links bereinigen", "link", true, G::tools},
    {"appGrid", "App-Raster", "square.grid.3x3", true, G::tools},
    {"devBar", "Entwicklerleiste", "arrow.triangle.branch", true, G::tools},
    {"island", "Insel", "capsule.tophalf.filled", true, G::island},
    {"brisko", "Brisko", "heart.fill", false, G::island},
    {"agent", "Claude Code", "sparkles", true, G::island},
    {"assistant", "Assistent", "bubble.left.and.text.bubble.right", true, G::island},
    {"meeting", "Besprechung", "text.bubble", false, G::island},
    {"screenshots", "Bildschirmfotos", "camera.viewfinder", true, G::island},
    {"downloads", "Herunterladen", "arrow.down.circle", true, G::island},
    {"snippets", "Textbausteine", "text.insert", true, G::tools},
    {"notion", "Notion", "doc.text.below.ecg", false, G::tools},
    {"today", "Heute", "checklist", true, G::island},
    {"zeru", "Zeru", "tray.and.arrow.down", true, G::tools},
    {"linara", "Linara", "rectangle.split.3x1", true, G::tools},
    {"dial", "Rand-Regler", "dial.medium", true, G::tools},
    {"voice", "Stimme", "waveform", true, G::tools},
    {"keys", "Tastatur", "keyboard", true, G::tools},
    {"appearance", "Darstellung", "paintpalette", false, G::general},
    {"shortcuts", "Kurzbefehle", "command", false, G::general},
    {"permissions", "Berechtigungen", "hand.raised", false, G::general},
    {"about", "Über", "info.circle", false, G::general},
}};

const PageInfo& info(SettingsPage p)
{
    return pages[static_cast<size_t>(static_cast<SettingsPage::Value>(p))];
}

} // namespace

QString SettingsPage::rawValue(Group group)
{
    switch (group) {
    case Group::general:
        return QStringLiteral("Allgemein");
    case Group::island:
        return QStringLiteral("Insel und Claude");
    case Group::tools:
        break;
    }
    return QStringLiteral("Werkzeuge");
}

std::optional<SettingsPage::Group> SettingsPage::groupFromRawValue(const QString& raw)
{
    for (Group group : allGroups()) {
        if (raw == rawValue(group))
            return group;
    }
    return std::nullopt;
}

QList<SettingsPage> SettingsPage::pagesIn(Group group)
{
    QList<SettingsPage> out;
    for (SettingsPage page : allCases()) {
        if (page.group() == group)
            out << page;
    }
    return out;
}

const QList<SettingsPage>& SettingsPage::allCases()
{
    static const QList<SettingsPage> all = [] {
        QList<SettingsPage> out;
        for (int i = 0; i < count; ++i)
            out.append(SettingsPage(static_cast<Value>(i)));
        return out;
    }();
    return all;
}

std::optional<SettingsPage> SettingsPage::fromRawValue(const QString& raw)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        if (raw == QLatin1String(pages[i].raw))
            return SettingsPage(static_cast<Value>(i));
    }
    return std::nullopt;
}

QString SettingsPage::rawValue() const { return QString::fromLatin1(info(*this).raw); }
QString SettingsPage::title() const { return QString::fromUtf8(info(*this).title); }
QString SettingsPage::windowTitle() const { return title() + QString::fromUtf8(" – Quellix-Einstellungen"); }
QString SettingsPage::symbol() const { return QString::fromLatin1(info(*this).symbol); }
SettingsPage::Group SettingsPage::group() const { return info(*this).group; }

std::optional<Module> SettingsPage::module() const
{
    if (!info(*this).hasModule)
        return std::nullopt;
    return Module::fromRawValue(rawValue());
}

std::optional<QString> SettingsPage::switchTitle() const
{
    const auto m = module();
    if (!m)
        return std::nullopt;
    return m->title() + QStringLiteral(" einschalten");
}

bool SettingsPage::matches(const QString& query) const
{
    if (SearchFold::fold(title()).contains(SearchFold::fold(query)))
        return true;
    const auto m = module();
    return m && m->matches(query);
}

bool SettingsPage::isListed(const QString& query, const ModuleSet& enabled) const
{
    if (!query.isEmpty())
        return matches(query);
    const auto m = module();
    return !m || enabled.contains(*m);
}
