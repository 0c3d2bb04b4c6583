// What the coding agent sends along with a permission request: the tool's
// name on the first line, its input (JSON) after it. The card's title, body,
// warnings and suggested rules are made from it without harm, and what the
// card shows stays within its limits.
#include "features/agent/rules/agent_card_rules.h"
#include "features/agent/rules/permission_explanations.h"
#include "kit/json_value.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto [first, rest] = FuzzInput::split(FuzzInput::bytes(data, size));
    const QString tool = QString::fromUtf8(first);
    const std::optional<JSONValue> input = JSONValue::decode(rest);
    const PermissionDetail detail(tool, input);
    (void)PermissionDetail::warningsFor(QString::fromUtf8(rest));
    (void)PermissionDetail::alwaysRules(input);
    (void)PermissionDetail::pretty(input);
    (void)PermissionDetail::preview(QString::fromUtf8(rest));
    // Invisible characters are shown by a marker of a few characters each:
    // however long the request, what is shown stays within a page.
    const QString body = AgentCard::bodyText(detail.body + QString::fromUtf8(rest));
    require(body.size() <= 16 * AgentCard::previewCharacters + 256);
    const QString cut = AgentCard::shortText(QString::fromUtf8(rest), 600);
    require(cut.size() <= 16 * 600 + 1);
    return 0;
}
