#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// What the coding-agent pane shows for the store's state and the tools on
/// this machine. Pure; any thread.
namespace AgentSettingsRules {

enum class Tone { accent, caution, secondary };

/// A status label: text, symbol and colour role.
struct Status {
    QString text;
    QString symbol;
    Tone tone = Tone::secondary;
    friend bool operator==(const Status&, const Status&) = default;
};

/// "Verbindung veraltet", "Verbunden", "Verbunden über Hooks an anderer
/// Stelle" (none of ours, but sessions arrive: hooks set up elsewhere) or
/// "Nicht verbunden", first rule that holds.
Status connection(bool installed, bool outdated, bool sessionsArrive);
/// "Verbindung erneuern" while installed, else "Mit Claude Code verbinden".
QString connectTitle(bool installed);
/// "Der Agent-Dienst läuft nicht." shows only while the module is on and
/// its socket server is not running.
bool showsServiceDown(bool serverRunning, bool moduleOn);
/// "Erkannt" with data, else "Installiert" or "Nicht gefunden".
Status tool(bool installed, bool hasData);

/// Where an AI tool's executable may lie, in the order looked at: each folder
/// of the PATH (empty entries skipped), then ~/.local/bin and the tools' own
/// install folders below the home folder; each path once.
QStringList toolCandidates(const QString& binaryName, const QString& home, const QString& pathVariable);

/// One sound of the picker: the freedesktop sound it plays, stored as the
/// setting, and its name.
struct Sound {
    QString id;
    QString title;
};
/// The sounds of the picker, each once, in order.
const QList<Sound>& sounds();

} // namespace AgentSettingsRules

QUELLIX_EXPORT_END
