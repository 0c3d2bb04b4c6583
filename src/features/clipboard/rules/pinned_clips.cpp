#include "features/clipboard/rules/pinned_clips.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace PinnedClips {

Decoded decode(const QByteArray& bytes)
{
    Decoded out;
    if (bytes.trimmed().isEmpty())
        return out;
    if (bytes.size() > maxFileBytes) {
        out.damaged = true;
        return out;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        out.damaged = true;
        return out;
    }
    const QJsonArray array = doc.array();
    out.items.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (auto item = ClipItem::fromJson(element))
            out.items.append(std::move(*item));
        else
            out.damaged = true;
    }
    return out;
}

} // namespace PinnedClips
