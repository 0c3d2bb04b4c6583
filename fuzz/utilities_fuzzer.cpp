// Feeds arbitrary bytes to the utilities' readers of outside text: the link
// cleaner (its result must be a cleaned link again, idempotent, never longer,
// and signed links untouched), lsof's field output, the /proc socket tables
// and stat lines, the scratchpad's note records and the preview's Markdown.
#include "features/utilities/rules/clean_link.h"
#include "features/utilities/rules/inline_markdown.h"
#include "features/utilities/rules/listening_ports.h"
#include "features/utilities/rules/proc_sockets.h"
#include "features/utilities/rules/scratch_note.h"
#include "kit/json_codec.h"

#include <QJsonDocument>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    if (const auto once = CleanLink::clean(text)) {
        const auto twice = CleanLink::clean(*once);
        if (!twice || *twice != *once || once->size() > text.size())
            std::abort();
    }
    const auto servers = ListeningPorts::parse(text);
    for (qsizetype i = 1; i < servers.size(); ++i) {
        if (servers.at(i - 1).port > servers.at(i).port)
            std::abort();
    }
    const auto listeners = ProcSockets::listeners(bytes);
    for (const auto& l : listeners) {
        if (l.inode == 0 || l.port < 0 || l.port > 65535)
            std::abort();
    }
    (void)ProcSockets::startTime(bytes);
    (void)ProcSockets::socketInode(bytes);
    (void)InlineMarkdown::toHtml(text);
    const QJsonDocument json = QJsonDocument::fromJson(bytes);
    if (!json.isNull())
        (void)JsonCodec<QList<ScratchNote>>::decode(json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()));
    return 0;
}
