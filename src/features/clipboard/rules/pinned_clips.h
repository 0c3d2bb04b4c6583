#pragma once

#include "kit/export.h"

#include "features/clipboard/rules/clip_item.h"

#include <QByteArray>
#include <QList>

QUELLIX_EXPORT_BEGIN

/// The pinned-texts file "pinned-clips.json": a JSON array of clip records.
/// Pure; any thread.
namespace PinnedClips {

/// The file's name in the data folder.
inline constexpr char fileName[] = "pinned-clips.json";
/// A larger file is not read at all: far more than any number of pinned
/// texts needs, and a bound on what a damaged or planted file can cost.
inline constexpr qint64 maxFileBytes = 32 * 1024 * 1024;

struct Decoded {
    /// The records that decode, in file order.
    QList<ClipItem> items;
    /// Something in the file could not be used (not JSON, not an array, or
    /// a record that does not decode): the file must be kept aside before it
    /// is written again.
    bool damaged = false;
};

/// Reads the file's bytes record by record: one bad record costs only
/// itself. Empty bytes are an empty, undamaged list.
Decoded decode(const QByteArray& bytes);

} // namespace PinnedClips

QUELLIX_EXPORT_END
