#include "features/snippets/rules/snippet_matcher.h"

#include <QTextBoundaryFinder>

std::optional<Snippet> SnippetMatcher::feed(const QString& characters)
{
    buffer += characters;
    if (buffer.size() > bufferLength) {
        qsizetype cut = buffer.size() - bufferLength;
        // Never keep half of a character written as two code units.
        if (buffer.at(cut).isLowSurrogate())
            ++cut;
        buffer.remove(0, cut);
    }
    const Snippet* best = nullptr;
    for (const Snippet& s : snippets) {
        if ((!best || s.trigger.size() > best->trigger.size()) && !s.trigger.isEmpty() && buffer.endsWith(s.trigger))
            best = &s;
    }
    if (!best)
        return std::nullopt;
    buffer.clear();
    return *best;
}

void SnippetMatcher::backspace()
{
    if (buffer.isEmpty())
        return;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, buffer);
    graphemes.toEnd();
    buffer.truncate(graphemes.toPreviousBoundary());
}
