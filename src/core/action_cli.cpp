#include "core/action_cli.h"

#include "core/hot_keys.h"
#include "core/single_instance.h"
#include "kit/plain_text.h"

#include <cstdio>

namespace {

/// Short names a user types more easily than the table's.
std::optional<HotKeyAction> byName(const QString& name)
{
    if (name == QLatin1String("island"))
        return HotKeyAction::toggleIsland;
    return HotKeyActions::fromRawValue(name);
}

/// Hands the action over; says why in German when it did not arrive.
int handOver(const QString& name)
{
    QString why;
    switch (SingleInstance::sendAction(name, SingleInstance::handOverMs, &why)) {
    case SingleInstance::Handed::taken:
        return 0;
    case SingleInstance::Handed::declined:
        // The running copy's words.
        std::fputs((PlainText::visible(why) + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 1;
    case SingleInstance::Handed::busy:
        std::fputs("Quellix antwortet gerade nicht: die Aktion kam nicht an. Bitte gleich noch einmal versuchen.\n",
                   stderr);
        return 1;
    case SingleInstance::Handed::nobody:
    case SingleInstance::Handed::refused: // the table's names are all plain words
        break;
    }
    std::fputs("Quellix läuft nicht: die Aktion braucht die laufende Kopie.\n", stderr);
    return 1;
}

} // namespace

int ActionCLI::run(const char* name)
{
    const QString wanted = QString::fromUtf8(name ? name : "");
    if (wanted == QLatin1String(toggleRecording))
        return handOver(wanted);
    const std::optional<HotKeyAction> action = byName(wanted);
    if (!action) {
        // Without a name the list is what was asked for: on standard output,
        // ending with 0, as `--intent` does. An unknown name is a mistake.
        QString text = wanted.isEmpty() ? QStringLiteral("Aufruf: quellix --action <Name>\n")
                                        : QStringLiteral("Unbekannte Aktion «%1».\n").arg(PlainText::visible(wanted));
        text += QStringLiteral("Aktionen:\n  island (wie toggleIsland)\n  %1  Bildschirmaufnahme starten oder beenden\n")
                    .arg(QLatin1String(toggleRecording), -20);
        for (HotKeyAction a : HotKeyActions::allCases())
            text += QStringLiteral("  %1  %2\n").arg(HotKeyActions::rawValue(a), -20).arg(HotKeyActions::title(a));
        std::fputs(text.toUtf8().constData(), wanted.isEmpty() ? stdout : stderr);
        return wanted.isEmpty() ? 0 : 2;
    }
    return handOver(HotKeyActions::rawValue(*action));
}
