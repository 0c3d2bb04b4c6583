// The window tools' texts from the settings and from other applications:
// the exclusion list the user typed, window titles and application names
// matched against a query. All read without harm; no identifier is empty or
// holds a separator.
#include "features/windowtools/rules/window_tool_rules.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto [first, rest] = FuzzInput::split(FuzzInput::bytes(data, size));
    const QString text = QString::fromUtf8(rest);
    for (const QString& id : WindowToolRules::excludedIdentifiers(text))
        require(!id.isEmpty() && !id.contains(QLatin1Char(',')) && !id.contains(QLatin1Char('\n')));
    (void)WindowToolRules::matches(QString::fromUtf8(first), text, text);
    (void)WindowToolRules::folded(text);
    return 0;
}
