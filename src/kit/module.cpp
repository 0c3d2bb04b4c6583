#include "kit/module.h"

#include "kit/settings_page.h"

#include <array>

namespace {

struct ModuleInfo {
    const char* raw;
    const char* title;
    const char* subtitle;
    const char* symbol;
    Module::Group group;
    bool on;
};

using G = Module::Group;

// Catalogue order; the index is the enumeration value.
const std::array<ModuleInfo, Module::count> catalogue{{
    {"island", "Insel", "Musik, Termine, Wetter und mehr auf der Insel", "capsule.tophalf.filled", G::notch, true},
    {"agent", "Claude Code", "Claude Code live auf der Insel, Berechtigungen beantworten", "sparkles", G::notch, true},
    {"assistant", "Assistent", "Gespräche mit einem lokalen Sprachmodell, direkt auf dem Computer", "bubble.left.and.text.bubble.right", G::notch, true},
    {"screenshots", "Bildschirmfotos", "Bildschirmfotos aufnehmen und in der Insel kopieren, beschriften, zeigen, löschen", "camera.viewfinder", G::notch, true},
    {"downloads", "Herunterladen", "Video, Bild oder Musik per Link laden", "arrow.down.circle", G::notch, true},
    {"snippets", "Textbausteine", "Kürzel wie «;adr» werden in jeder App zu deinem Text", "text.insert", G::mac, false},
    {"today", "Heute", "Aufgaben, Fokus, Notiz und Termine von heute", "checklist", G::notch, true},
    {"zeru", "Zeru", "Dateien auf die Insel ziehen und umwandeln", "tray.and.arrow.down", G::mac, true},
    {"linara", "Linara", "Fenster in einer Reihe und auf Tastendruck", "rectangle.split.3x1", G::mac, false},
    {"dial", "Rand-Regler", "Lautstärke, Mixer pro App und Timer am Bildschirmrand", "dial.medium", G::mac, false},
    {"voice", "Stimme", "Diktieren und Befehle per Stimme (Beta)", "waveform", G::mac, false},
    {"keys", "Tastatur", "Tastengeräusche und gedrückte Tasten anzeigen", "keyboard", G::mac, false},
    {"appGrid", "App-Raster", "Alle Apps im Vollbild", "square.grid.3x3", G::mac, false},
    {"devBar", "Entwicklerleiste", "Git-Branch und laufende Server im Infobereich", "arrow.triangle.branch", G::mac, false},
    {"clipboard", "Zwischenablage", "Verlauf suchen und Texte anheften, auch ohne Insel", "doc.on.clipboard", G::mac, false},
    {"links", "Links bereinigen", "Tracking-Parameter aus Weblinks entfernen, ohne sie aufzurufen", "link", G::mac, false},
    {"mouse", "Maus und Eingabe", "Scrollrichtung, Geschwindigkeit, Seitentasten und Entprellen", "computermouse", G::mac, false},
    {"finder", "Einfügen als reiner Text", "Reinen Text einfügen, ohne Schrift und Farben", "folder", G::mac, false},
    {"quitProtection", "Schutz vor versehentlichem Beenden", "Strg+Q oder Strg+W erst nach einem zweiten Tastendruck ausführen", "hand.raised", G::mac, false},
    {"autoQuit", "Nach letztem Fenster beenden", "Ausgewählte Apps nach dem letzten geschlossenen Fenster beenden", "xmark.app", G::mac, false},
    {"audioDevices", "Audiogeräte", "Ausgang und Mikrofon wählen, Eingangspegel und Stummschaltung", "hifispeaker", G::mac, false},
    {"ocr", "Text und QR erkennen", "Bildschirmbereich oder Bilddatei lokal lesen", "text.viewfinder", G::mac, false},
    {"scratchpad", "Notizblock", "Mehrere lokale Notizen mit Vorschau und Export", "note.text", G::mac, false},
    {"processes", "Prozesse und Ports", "Laufende Apps und lokale Server prüfen und gezielt beenden", "terminal", G::mac, false},
    {"windowTools", "Fenster und Leiste", "Fensterwechsler, Leisten-Vorschau, Randsnap, Fokus und Gesten", "macwindow", G::mac, false},
    {"cleaner", "Bereinigen", "Caches und Logs prüfen und ausgewählte Dateien in den Papierkorb legen", "sparkles", G::mac, false},
    {"uninstaller", "Apps entfernen", "Apps und genau zugeordnete Reste prüfen und entfernen", "trash", G::mac, false},
    {"homebrew", "Homebrew", "Pakete suchen, installieren, entfernen und aktualisieren", "shippingbox", G::mac, false},
    {"appUpdates", "App-Updates", "Paketupdates prüfen und die Softwareverwaltung öffnen", "arrow.down.app", G::mac, false},
    {"diskInstaller", "Disk-Image-Installation", "AppImage aus einem Disk-Image (ISO, IMG) installieren", "externaldrive", G::mac, false},
    {"systemMonitor", "Systemmonitor", "CPU, RAM, Laufwerk, Netzwerk, Strom und Wärmezustand. Keine GPU-Gradzahlen.", "gauge.with.dots.needle.50percent", G::mac, false},
    {"keepAwakeRules", "Wachhalten mit Regeln", "Timer, Apps, Stromquelle und externe Bildschirme", "cup.and.saucer", G::mac, false},
    {"quickTools", "Schnellwerkzeuge", "Befehlsleiste, Palette und Radialmenü mit Favoriten", "command", G::mac, false},
    {"cleaning", "Reinigungsmodus", "Tastatur für 60 Sekunden sperren, dreimal Esc gibt sie frei", "keyboard", G::mac, false},
}};

const ModuleInfo& info(Module m)
{
    return catalogue[static_cast<size_t>(static_cast<Module::Value>(m))];
}

// Folding every search text once: the module lists filter on each keystroke.
const std::array<QString, Module::count>& foldedSearchTexts()
{
    static const std::array<QString, Module::count> texts = [] {
        std::array<QString, Module::count> out;
        for (size_t i = 0; i < catalogue.size(); ++i) {
            const ModuleInfo& m = catalogue[i];
            out[i] = SearchFold::fold(QString::fromUtf8(m.title) + QLatin1Char(' ') + QString::fromUtf8(m.subtitle)
                                      + QLatin1Char(' ') + QString::fromLatin1(m.raw));
        }
        return out;
    }();
    return texts;
}

} // namespace

QString Module::rawValue(Group group)
{
    return group == Group::notch ? QStringLiteral("Auf der Insel") : QStringLiteral("Auf dem ganzen Computer");
}

const QList<Module>& Module::allCases()
{
    static const QList<Module> all = [] {
        QList<Module> out;
        for (int i = 0; i < count; ++i)
            out.append(Module(static_cast<Value>(i)));
        return out;
    }();
    return all;
}

std::optional<Module> Module::fromRawValue(const QString& raw)
{
    for (size_t i = 0; i < catalogue.size(); ++i) {
        if (raw == QLatin1String(catalogue[i].raw))
            return Module(static_cast<Value>(i));
    }
    return std::nullopt;
}

const QSet<Module>& Module::defaultsOn()
{
    static const QSet<Module> set = [] {
        QSet<Module> out;
        for (Module m : allCases()) {
            if (info(m).on)
                out.insert(m);
        }
        return out;
    }();
    return set;
}

QString Module::rawValue() const { return QString::fromLatin1(info(*this).raw); }
QString Module::title() const { return QString::fromUtf8(info(*this).title); }
QString Module::subtitle() const { return QString::fromUtf8(info(*this).subtitle); }
QString Module::symbol() const { return QString::fromLatin1(info(*this).symbol); }
Module::Group Module::group() const { return info(*this).group; }

SettingsPage Module::settingsPage() const
{
    // Every module's page carries the module's own case name.
    return *SettingsPage::fromRawValue(rawValue());
}

bool Module::matches(const QString& query) const
{
    const QStringList words = SearchFold::words(query);
    if (words.isEmpty())
        return true;
    return SearchFold::containsAll(foldedSearchTexts()[static_cast<size_t>(m_value)], words);
}

QStringList Modules::rawValues(const ModuleSet& set)
{
    QStringList out;
    for (Module m : Module::allCases()) {
        if (set.contains(m))
            out << m.rawValue();
    }
    return out;
}

ModuleSet Modules::fromRawValues(const QStringList& raw)
{
    ModuleSet out;
    for (const QString& s : raw) {
        if (auto m = Module::fromRawValue(s))
            out.insert(*m);
    }
    return out;
}

QList<Module> Modules::ordered(const ModuleSet& set)
{
    QList<Module> out;
    for (Module m : Module::allCases()) {
        if (set.contains(m))
            out << m;
    }
    return out;
}

QString SearchFold::fold(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    out = out.toCaseFolded();
    out.replace(QChar(0x00DF), QLatin1String("ss"));
    return out;
}

QStringList SearchFold::words(const QString& query)
{
    QStringList out;
    QString current;
    auto finish = [&] {
        // A word of marks alone folds to nothing and asks for nothing.
        const QString folded = fold(current);
        if (!folded.isEmpty())
            out << folded;
        current.clear();
    };
    for (QChar c : query) {
        if (c.isSpace())
            finish();
        else
            current.append(c);
    }
    finish();
    return out;
}

bool SearchFold::containsAll(const QString& foldedHaystack, const QStringList& foldedWords)
{
    for (const QString& w : foldedWords) {
        if (!foldedHaystack.contains(w))
            return false;
    }
    return true;
}
