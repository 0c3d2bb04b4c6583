// "snippets.json" is the user's file, and backups and other programs write it.
#include "features/snippets/rules/snippet_matcher.h"
#include "kit/json_codec.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const auto stored = JsonCodec<QList<Snippet>>::decode(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    if (!stored)
        return 0;
    // What was read writes and reads back the same.
    const auto back = JsonCodec<QList<Snippet>>::decode(JsonCodec<QList<Snippet>>::encode(*stored));
    if (!back || *back != *stored)
        __builtin_trap();
    // What is used never expands on every key or hides another trigger.
    const QList<Snippet> used = SnippetRules::usable(*stored);
    for (const Snippet& s : used) {
        if (!SnippetRules::isValid(s.trigger) || SnippetRules::conflict(s.trigger, used, s.id))
            __builtin_trap();
    }
    SnippetMatcher matcher(used);
    for (const QChar c : QString::fromUtf8(bytes.left(256))) {
        if (const auto hit = matcher.feed(QString(c)); hit && !used.contains(*hit))
            __builtin_trap();
        if (matcher.buffer.size() > SnippetMatcher::bufferLength)
            __builtin_trap();
    }
    return 0;
}
