#include "features/voice/voice_controller.h"

#include "features/voice/text_insertion.h"

void VoiceController::type(const QString& text)
{
    TextInsertion::shared().type(text);
}

std::optional<DesktopEntry> VoiceController::findApp(const QString& named, const QList<DesktopEntry>& installed)
{
    const QString name = named.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    for (const DesktopEntry& entry : installed) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    for (const DesktopEntry& entry : installed) {
        if (entry.name.startsWith(name, Qt::CaseInsensitive))
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> VoiceController::findApp(const QString& named)
{
    return findApp(named, DesktopEntries::shared().all());
}
