#include "features/clipboard/rules/clip_list.h"

#include "kit/plain_text.h"

#include <algorithm>

namespace {

bool isHorizontalBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalBlank(text.at(start)))
        ++start;
    while (end > start && isHorizontalBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString ClipSearch::folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Mark_SpacingCombining)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

std::optional<ClipItem> ClipList::add(const QString& text, const QDateTime& now)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString cut = PlainText::firstGraphemes(trimmed, maxTextLength);
    const QString canonical = cut.normalized(QString::NormalizationForm_C);
    bool pin = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ClipItem& old = items.at(i);
        if (old.kind == ClipItem::Kind::text && old.text.normalized(QString::NormalizationForm_C) == canonical) {
            pin = old.pinned;
            items.removeAt(i);
            break;
        }
    }
    ClipItem item(ClipItem::Kind::text, cut, now, pin);
    items.prepend(item);
    prune();
    return item;
}

ClipItem ClipList::addImage(const QString& label, const QDateTime& now)
{
    ClipItem item(ClipItem::Kind::image, label, now, false);
    items.prepend(item);
    prune();
    return item;
}

std::optional<ClipItem> ClipList::addFiles(const QStringList& paths, const QDateTime& now)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (!path.trimmed().isEmpty())
            kept.append(path);
    }
    if (kept.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).kind == ClipItem::Kind::file && items.at(i).paths == kept) {
            items.removeAt(i);
            break;
        }
    }
    ClipItem item(ClipItem::Kind::file, kept.join(QLatin1Char('\n')), now, false);
    item.paths = kept;
    items.prepend(item);
    prune();
    return item;
}

void ClipList::prune()
{
    int unpinned = 0;
    QList<ClipItem> kept;
    kept.reserve(items.size());
    for (const ClipItem& item : std::as_const(items)) {
        if (item.pinned || ++unpinned <= maxUnpinned)
            kept.append(item);
    }
    if (kept.size() != items.size())
        items = kept;
}

void ClipList::togglePin(const QUuid& id)
{
    for (ClipItem& item : items) {
        if (item.id == id) {
            item.pinned = !item.pinned;
            return;
        }
    }
}

void ClipList::remove(const QUuid& id)
{
    items.removeIf([&id](const ClipItem& item) { return item.id == id; });
}

void ClipList::clearUnpinned()
{
    items.removeIf([](const ClipItem& item) { return !item.pinned; });
}

void ClipList::setPinned(const QList<ClipItem>& pinned)
{
    for (ClipItem& item : items) {
        if (item.pinned && item.kind == ClipItem::Kind::text)
            item.pinned = false;
    }
    for (const ClipItem& kept : pinned) {
        items.removeIf([&kept](const ClipItem& item) { return item.id == kept.id; });
        const auto at = std::find_if(items.begin(), items.end(), [&kept](const ClipItem& item) { return item.date < kept.date; });
        items.insert(at, kept);
    }
    prune();
}

QList<ClipItem> ClipList::visible(const QString& query) const
{
    const QString needle = ClipSearch::folded(trimmedHorizontally(query));
    QList<ClipItem> first;
    QList<ClipItem> rest;
    for (const ClipItem& item : items) {
        if (!needle.isEmpty() && !ClipSearch::folded(item.text).contains(needle))
            continue;
        (item.pinned ? first : rest).append(item);
    }
    return first + rest;
}

QList<ClipItem> ClipList::pinned() const
{
    QList<ClipItem> out;
    for (const ClipItem& item : items) {
        if (item.pinned && item.kind == ClipItem::Kind::text)
            out.append(item);
    }
    return out;
}

const ClipItem* ClipList::find(const QUuid& id) const
{
    for (const ClipItem& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}
