#pragma once

#include "kit/export.h"

#include "features/clipboard/rules/clip_item.h"

#include <QList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The clipboard history's rules: entries newest first, an equal text merged
/// into a new entry at the front (keeping its pin), pinned entries kept
/// forever and the 50 newest others, search over the entry texts. Pure: the
/// time is a parameter. Value type; any thread.
class ClipList {
public:
    static constexpr int maxUnpinned = 50;
    /// The longest text entry, in user-perceived characters.
    static constexpr int maxTextLength = 20000;

    QList<ClipItem> items;

    /// Records a copied text, trimmed and cut; nothing for a blank text.
    std::optional<ClipItem> add(const QString& text, const QDateTime& now);
    /// Records a picture under its label; never merged.
    ClipItem addImage(const QString& label, const QDateTime& now);
    /// Records copied files. Blank paths are dropped, every other one is kept
    /// exactly; nothing when none is left. An equal list moves to the front,
    /// always unpinned.
    std::optional<ClipItem> addFiles(const QStringList& paths, const QDateTime& now);

    /// Keeps every pinned entry and the first maxUnpinned others.
    void prune();
    void togglePin(const QUuid& id);
    void remove(const QUuid& id);
    void clearUnpinned();
    /// The pinned texts become exactly these (what the pinned-texts file
    /// holds): one pinned now but not among them stays as an unpinned entry,
    /// one among them takes their version, pinned, and one that is gone
    /// comes back at its place by date.
    void setPinned(const QList<ClipItem>& pinned);

    /// The entries whose text contains the query (blanks and tabs around it
    /// ignored; case, accents and locale ignored), pinned ones first, each
    /// group newest first. An empty query gives every entry.
    QList<ClipItem> visible(const QString& query) const;
    /// The pinned texts, in list order: what the pinned-texts file holds.
    QList<ClipItem> pinned() const;

    const ClipItem* find(const QUuid& id) const;

    friend bool operator==(const ClipList& a, const ClipList& b) { return a.items == b.items; }
    friend bool operator!=(const ClipList& a, const ClipList& b) { return !(a == b); }
};

namespace ClipSearch {
/// The text as the search compares it: canonical decomposition without
/// combining marks, case-folded.
QString folded(const QString& text);
} // namespace ClipSearch

QUELLIX_EXPORT_END
