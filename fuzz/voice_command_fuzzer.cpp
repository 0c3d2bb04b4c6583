// Spoken commands come from a speech recogniser: any text at all.
#include "features/voice/rules/dictation_cleaner.h"
#include "features/voice/rules/voice_command.h"

#include <QUrlQuery>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString spoken = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<VoiceCommand> command = VoiceCommand::parse(spoken);
    if (command) {
        const bool carries = command->kind != VoiceCommand::Kind::darkMode && command->kind != VoiceCommand::Kind::startFocus;
        if (carries && command->text.isEmpty())
            __builtin_trap();
        // A search page reads back exactly the spoken query.
        if (const std::optional<QUrl> url = command->url()) {
            const QList<std::pair<QString, QString>> items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
            if (!url->isValid() || url->scheme() != QLatin1String("https") || items.size() != 1 || items.at(0).second != command->text)
                __builtin_trap();
        }
    }
    // Cleaning twice changes nothing more.
    const QString once = DictationCleaner::clean(spoken);
    if (DictationCleaner::clean(once) != once)
        __builtin_trap();
    return 0;
}
