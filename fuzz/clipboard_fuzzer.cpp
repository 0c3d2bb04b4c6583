// What reaches the clipboard history from outside: the pinned-texts file
// (it may come from a backup), and the file lists other applications put on
// the clipboard. Besides crashes it checks that decoded records survive being
// written and read again, and that every accepted path is absolute and goes
// back to the same path through both file-list formats.

#include "kit/clipboard_formats.h"
#include "features/clipboard/rules/clip_list.h"
#include "features/clipboard/rules/pinned_clips.h"
#include "kit/json_codec.h"

#include <QJsonArray>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QByteArray written(const QList<ClipItem>& items)
{
    QJsonArray array;
    for (const ClipItem& item : items)
        array.append(item.toJson());
    return jsonFileBytes(array);
}

void pinnedFile(const QByteArray& data)
{
    const PinnedClips::Decoded decoded = PinnedClips::decode(data);
    // Writing drops what the file format does not keep (fractions of a
    // second); from then on a file reads back as it was written.
    const PinnedClips::Decoded once = PinnedClips::decode(written(decoded.items));
    require(!once.damaged && once.items.size() == decoded.items.size());
    const PinnedClips::Decoded twice = PinnedClips::decode(written(once.items));
    require(!twice.damaged && twice.items == once.items);
    // The list rules take whatever the file held.
    ClipList list;
    list.items = decoded.items;
    list.prune();
    (void)list.visible(QStringLiteral("a"));
    for (const ClipItem& item : std::as_const(list.items))
        (void)item.preview();
}

void fileList(const QByteArray& data, bool gnome)
{
    const auto paths = gnome ? ClipboardFormats::pathsFromGnomeFiles(data) : ClipboardFormats::pathsFromUriList(data);
    if (!paths)
        return;
    require(!paths->isEmpty() && paths->size() <= ClipboardFormats::maxFiles);
    for (const QString& path : *paths)
        require(path.startsWith(QLatin1Char('/')));
    require(ClipboardFormats::pathsFromUriList(ClipboardFormats::uriListFor(*paths)) == paths);
    require(ClipboardFormats::pathsFromGnomeFiles(ClipboardFormats::gnomeFilesFor(*paths)) == paths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes + 1), qsizetype(size - 1));
    switch (bytes[0] % 3) {
    case 0: pinnedFile(data); break;
    case 1: fileList(data, false); break;
    default: fileList(data, true); break;
    }
    return 0;
}
