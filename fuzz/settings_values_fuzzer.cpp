// The records kept inside the settings file, read back from whatever a
// hand-edited or restored file holds: shortcuts and their actions, the
// mixer's memory, the shortcuts tile's buttons, the focus rules, the island's
// navigation and the raw names of modules, tiles, pages and permissions.
// Each record that reads writes out as one that reads back the same.
#include "core/hot_keys.h"
#include "features/capture/rules/capture_plan.h"
#include "kit/island_navigation.h"
#include "kit/agent_status.h"
#include "kit/focus_rules.h"
#include "kit/mixer_memory.h"
#include "kit/module.h"
#include "kit/module_profile.h"
#include "kit/permission.h"
#include "kit/settings_page.h"
#include "kit/shortcut_button.h"
#include "kit/tile_kind.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    if (const auto json = FuzzInput::json(bytes)) {
        if (const auto shortcut = Shortcut::fromJson(*json))
            require(Shortcut::fromJson(shortcut->toJson()) == shortcut);
        FuzzInput::roundTrip<MixerMemory>(*json);
        FuzzInput::roundTrip<ShortcutButton>(*json);
        FuzzInput::roundTrip<FocusRules>(*json);
        if (const auto navigation = IslandNavigation::fromJson(*json))
            require(IslandNavigation::fromJson(navigation->toJson()) == navigation);
    }
    (void)IslandNavigation::fromData(bytes);
    const QStringList names = text.split(QLatin1Char('\n'));
    (void)Modules::fromRawValues(names);
    for (const QString& raw : names) {
        if (const auto action = HotKeyActions::fromRawValue(raw))
            require(HotKeyActions::rawValue(*action) == raw);
        if (const auto kind = TileKind::fromRawValue(raw))
            require(kind->rawValue() == raw);
        (void)TileCategory::fromRawValue(raw);
        (void)Module::fromRawValue(raw);
        (void)ModuleProfile::fromRawValue(raw);
        (void)SettingsPage::fromRawValue(raw);
        (void)Permissions::fromRawValue(raw);
        (void)AgentStatuses::fromRawValue(raw);
        (void)CaptureModes::fromRaw(raw);
    }
    return 0;
}
