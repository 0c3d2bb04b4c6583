#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// The note preview's Markdown: emphasis (*a*, _a_), strong (**a**, __a__),
/// inline code (`a`) and links ([a](b)), nothing else. Everything else,
/// HTML included, is shown as written. Pure; any thread.
namespace InlineMarkdown {

/// Escaped HTML for a rich-text view; line breaks kept. Links carry their
/// target only as an attribute: the view shows them and opens nothing.
QString toHtml(const QString& text);

} // namespace InlineMarkdown

QUELLIX_EXPORT_END
