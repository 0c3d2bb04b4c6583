#pragma once

#include "kit/export.h"

#include "features/snippets/rules/snippet.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Watches typed characters for a completed trigger. Pure value, mutated by
/// its owner; any thread.
struct SnippetMatcher {
    /// The characters typed most recently, at most `bufferLength`. Private
    /// to the user: never logged, stored or shown.
    QString buffer;
    QList<Snippet> snippets;

    static constexpr qsizetype bufferLength = 48;

    SnippetMatcher() = default;
    explicit SnippetMatcher(QList<Snippet> list) : snippets(std::move(list)) {}

    /// Adds one keystroke's characters. The snippet whose trigger the buffer
    /// now ends with (the longest; the first of equal ones), which also
    /// empties the buffer; else nothing.
    std::optional<Snippet> feed(const QString& characters);
    /// Forgets the last typed character.
    void backspace();
    void reset() { buffer.clear(); }
};

QUELLIX_EXPORT_END
