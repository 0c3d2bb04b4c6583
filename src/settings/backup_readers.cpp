#include "settings/backup_readers.h"

#include "kit/count_text.h"
#include "core/json_file.h"
#include "features/agent/rules/agent_history.h"
#include "features/clipboard/rules/pinned_clips.h"
#include "features/linara/rules/window_layout.h"
#include "features/snippets/rules/snippet.h"
#include "features/systemtools/rules/favorite_tool_action.h"
#include "features/today/rules/today_data.h"
#include "features/today/today_store.h"
#include "features/utilities/rules/scratch_note.h"

namespace {

const QString notJson = QStringLiteral("kein lesbares JSON");
const QString notTheFormat = QStringLiteral("nicht im Format, das Quellix liest");

// A list or record its store reads as a whole through JSONFile.
template <class T>
QString wholeDocument(const QByteArray& bytes)
{
    const auto json = JsonFileIO::parse(bytes);
    if (!json)
        return notJson;
    return JsonCodec<T>::decode(*json) ? QString() : notTheFormat;
}

} // namespace

qint64 StoreReaders::readLimit(const QString& file) const
{
    // The pinned texts' store reads its file through JsonFileIO::read's own limit.
    return file == QLatin1String("today.json") ? TodayStore::maxFileBytes : JsonFileIO::defaultMaxBytes;
}

QString StoreReaders::unreadableReason(const QString& file, const QByteArray& bytes) const
{
    // An empty file makes every store start empty: restoring it would
    // replace the user's data with nothing.
    if (bytes.isEmpty())
        return QStringLiteral("leer");
    if (bytes.size() > readLimit(file))
        return QStringLiteral("zu gross");

    if (file == QLatin1String("today.json"))
        return wholeDocument<TodayData>(bytes);
    if (file == QLatin1String("scratchpad.json"))
        return wholeDocument<QList<ScratchNote>>(bytes);
    if (file == QLatin1String("quick-tools.json"))
        return wholeDocument<QList<FavoriteToolAction>>(bytes);
    if (file == QLatin1String("agent-history.json"))
        return wholeDocument<QList<AgentHistoryEntry>>(bytes);
    if (file == QLatin1String("snippets.json")) {
        if (const QString why = wholeDocument<QList<Snippet>>(bytes); !why.isEmpty())
            return why;
        // The service drops snippets whose trigger is invalid or collides,
        // and sets the file aside.
        QStringList dropped;
        SnippetRules::usable(*JsonCodec<QList<Snippet>>::decode(*JsonFileIO::parse(bytes)), &dropped);
        return dropped.isEmpty() ? QString()
                                 : QStringLiteral("%1 mit ungültigem oder kollidierendem Kürzel").arg(dropped.size());
    }
    if (file == QLatin1String("layouts.json")) {
        const auto json = JsonFileIO::parse(bytes);
        if (!json)
            return notJson;
        const WindowLayouts::Decoded decoded = WindowLayouts::decode(*json);
        if (decoded.unreadable)
            return notTheFormat;
        return decoded.skipped == 0 ? QString() : CountText::of(decoded.skipped, QStringLiteral("Anordnung"), QStringLiteral("Anordnungen")) + QStringLiteral(" unlesbar");
    }
    if (file == QLatin1String(PinnedClips::fileName))
        return PinnedClips::decode(bytes).damaged ? notTheFormat : QString();
    // A file this list does not know has no reader: it is never restored.
    return QStringLiteral("Quellix kennt keinen Leser dafür");
}
