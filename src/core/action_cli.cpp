#include "core/action_cli.h"

#include "core/hot_keys.h"
#include "core/single_instance.h"

#include <cstdio>

namespace {

/// Short names a user types more easily than the table's.
std::optional<HotKeyAction> byName(const QString& name)
{
    if (name == QLatin1String("island"))
        return HotKeyAction::toggleIsland;
    return HotKeyActions::fromRawValue(name);
}

} // namespace

int ActionCLI::run(const char* name)
{
    const QString wanted = QString::fromUtf8(name ? name : "");
    if (wanted == QLatin1String(toggleRecording)) {
        if (!SingleInstance::sendAction(wanted)) {
            std::fputs("Quellix läuft nicht: die Aktion braucht die laufende Kopie.\n", stderr);
            return 1;
        }
        return 0;
    }
    const std::optional<HotKeyAction> action = byName(wanted);
    if (!action) {
        QString text = wanted.isEmpty() ? QStringLiteral("Aufruf: quellix --action <Name>\n")
                                        : QStringLiteral("Unbekannte Aktion «%1».\n").arg(wanted);
        text += QStringLiteral("Aktionen:\n  island (wie toggleIsland)\n  %1  Bildschirmaufnahme starten oder beenden\n")
                    .arg(QLatin1String(toggleRecording), -20);
        for (HotKeyAction a : HotKeyActions::allCases())
            text += QStringLiteral("  %1  %2\n").arg(HotKeyActions::rawValue(a), -20).arg(HotKeyActions::title(a));
        std::fputs(text.toUtf8().constData(), stderr);
        return 2;
    }
    if (!SingleInstance::sendAction(HotKeyActions::rawValue(*action))) {
        std::fputs("Quellix läuft nicht: die Aktion braucht die laufende Kopie.\n", stderr);
        return 1;
    }
    return 0;
}
