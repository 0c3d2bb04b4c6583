#pragma once

#include "kit/export.h"

// The command line of the one executable. Header only and free of Qt, so the
// executable reads it before it decides whether to load any library beyond
// Qt Core. A new option is one more row of the table.

#include <algorithm>
#include <cstring>
#include <string>

QUELLIX_EXPORT_BEGIN

namespace CommandLine {

enum class Mode { hook, help, version, action, intent, selfTest, gallery, app };

struct Option {
    const char* name;
    /// What follows the option ("<Name>"), or nullptr when nothing does.
    const char* argument;
    Mode mode;
    const char* help;
};

/// In the order in which they win when several are given: the agent's hook
/// must never start anything else, and printing beats starting.
inline constexpr Option options[] = {
    {"--hook", nullptr, Mode::hook, "Hook-Befehl des Coding-Agents: liest ein Ereignis von der Standardeingabe"},
    {"--help", nullptr, Mode::help, "zeigt diese Hilfe"},
    {"--version", nullptr, Mode::version, "zeigt die Version"},
    {"--action", "<Name>", Mode::action,
     "führt eine Aktion in der laufenden Kopie aus (für Tastenkürzel des Desktops); ohne Namen die Liste"},
    {"--intent", "<Name>", Mode::intent, "ruft einen Intent der laufenden Kopie auf (Timer, Aufgabe …) und zeigt die Antwort; ohne Namen die Liste"},
    {"--selftest", nullptr, Mode::selfTest,
     "eingebaute Prüfungen in einem Wegwerf-Ordner unter /tmp (mit APP_DATA: in diesem Ordner, der unter /tmp liegen muss)"},
    {"--gallery", nullptr, Mode::gallery, "zeigt alle Bausteine der Oberfläche (für Entwickler)"},
};

/// The first option of the table that appears as a whole argument, wherever
/// it stands; without one the application starts. Options are compared
/// exactly: "--hook=x" or "--HOOK" is no option of ours (Qt may take it).
inline Mode mode(int argc, char* const* argv)
{
    for (const Option& option : options) {
        for (int i = 0; i < argc; ++i) {
            if (argv[i] && std::strcmp(argv[i], option.name) == 0)
                return option.mode;
        }
    }
    return Mode::app;
}

/// The argument after the first `name` ("--action toggleIsland"); empty
/// when `name` is last or missing.
inline const char* argumentOf(int argc, char* const* argv, const char* name)
{
    for (int i = 0; i + 1 < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], name) == 0)
            return argv[i + 1] ? argv[i + 1] : "";
    }
    return "";
}

/// What the program is, for "--help" and the manual page quellix(1).
inline constexpr const char* summary = "Werkzeugsammlung mit einer Insel oben am Bildschirm";
inline constexpr const char* description =
    "Quellix ist eine Werkzeugsammlung mit einer Insel oben am Bildschirm. Ohne Option\n"
    "startet das Programm im Infobereich der Kontrollleiste.\n"
    "\n"
    "In einer X11-Sitzung arbeitet jede Funktion, deren Dienst der Computer bietet\n"
    "(ein Infobereich, ein Schlüsselbund, ein Sprachmodell-Server …). Unter Wayland\n"
    "arbeitet, was über ein Desktop-Portal oder D-Bus geht; was eine X11-Sitzung\n"
    "braucht, sagt das einmal und bleibt aus.";

struct Variable {
    const char* name;
    const char* help;
};

/// The environment the program reads, in the help's order.
inline constexpr Variable environment[] = {
    {"APP_DATA", "Datenordner (sonst ~/.local/share/Quellix)"},
    {"APP_CLAUDE_SETTINGS", "Einstellungsdatei des Coding-Agents (sonst ~/.claude/settings.json)"},
    {"APP_MODEL_URL", "Adresse des Sprachmodell-Servers anstelle der Einstellung (für Tests und den Selbsttest)"},
    {"APP_RELEASES", "lokaler Ordner mit signierten Versionen, den die Update-Prüfung neben den Versionen des Projekts liest"},
};

/// The text of "--help"; the manual page is made from the same pieces.
inline std::string helpText()
{
    std::string text = std::string("Aufruf: quellix [Option]\n\n") + description + "\n\nOptionen:\n";
    for (const Option& option : options) {
        std::string left = std::string("  ") + option.name;
        if (option.argument)
            left += std::string(" ") + option.argument;
        left.resize(std::max<std::size_t>(left.size() + 2, 16), ' ');
        text += left + option.help + "\n";
    }
    text += "\nUmgebung:\n";
    for (const Variable& variable : environment) {
        std::string left = std::string("  ") + variable.name;
        left.resize(std::max<std::size_t>(left.size() + 2, 23), ' ');
        text += left + variable.help + "\n";
    }
    return text;
}

/// The Qt platform plugin to ask for, or nullptr to leave Qt's own choice.
/// In a Wayland session with XWayland the island, the dial and the palettes
/// run as X11 windows: only there can a window place itself at the top
/// centre and stay above the others. A user's own QT_QPA_PLATFORM wins.
inline const char* platformPlugin(const char* qpa, const char* sessionType, const char* waylandDisplay,
                                  const char* display)
{
    const auto set = [](const char* v) { return v && *v; };
    if (set(qpa) || !set(display))
        return nullptr;
    const bool wayland = set(waylandDisplay) || (sessionType && std::strcmp(sessionType, "wayland") == 0);
    return wayland ? "xcb" : nullptr;
}

/// The one line a start without a graphical session prints before it ends
/// with status 1.
inline constexpr const char* noDisplayText =
    "Quellix braucht eine grafische Sitzung (X11 oder Wayland); ohne Anzeige laufen nur "
    "«quellix --hook» und «quellix --selftest».";

} // namespace CommandLine

QUELLIX_EXPORT_END
