// What features set off in each other, joined here: the program's Today
// store, quick timer, system values, converter and quick-tools panels are
// made on the reactions below, so that none of them can run without its
// listener.

#include "app/app_actions.h"
#include "app/windows.h"
#include "app/wiring.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/clipboard/clipboard_history.h"
#include "features/island/island_controller.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/systemtools/focus_mode.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/quick_tools_settings.h"
#include "features/systemtools/service/system_readers.h"
#include "features/systemtools/system_stats.h"
#include "features/today/quick_timer.h"
#include "features/today/today_store.h"
#include "features/utilities/link_actions.h"
#include "features/utilities/link_settings.h"
#include "features/zeru/zeru_model.h"
#include "kit/raw_enum.h"
#include "kit/toast.h"
#include "platform/file_manager.h"
#include "platform/memory_monitor.h"
#include "platform/power_supply.h"

#include <QDir>

namespace {

void toast(const char* symbol, const char* text, bool warm, double seconds)
{
    Toasts::show(Toast(QString::fromLatin1(symbol), QString::fromUtf8(text), warm), seconds);
}

/// A due reminder opens the island, whose reminder card reads the due list
/// itself; a focus session switches the focus rules and ends with praise.
class TodayReactions final : public TodayStore::Reactions {
public:
    void reminderDue(const TaskItem&) override { IslandController::shared().open(std::nullopt, true, false); }
    void focusStarted() override { FocusMode::shared().began(); }
    void focusEnded() override { FocusMode::shared().ended(); }
    void focusDone() override
    {
        toast("checkmark.circle", "Fokus geschafft", false, 6);
        BriskoVoice::shared().say(QStringLiteral("Fokus ist geschafft."));
    }
};

class TimerReactions final : public QuickTimer::Reactions {
public:
    void done() override
    {
        toast("timer", "Timer abgelaufen", true, 8);
        BriskoVoice::shared().say(QStringLiteral("Der Timer ist abgelaufen."));
    }
};

/// Each health warning shows as a toast as it begins.
class HealthToasts final : public SystemStats::Alerts {
public:
    void began(HealthAlerts::Alert alert) override
    {
        if (const auto t = Wiring::healthAlertToast(RawEnum::rawValue(alert)))
            Toasts::show(*t, 6);
    }
};

/// The converter speaks in the mascot's voice and shows its results in the
/// file manager.
class ConverterServices final : public ZeruModel::Services {
public:
    void say(const QString& line) override { BriskoVoice::shared().say(line); }
    void reveal(const QList<QUrl>& files) override { FileManager::showItems(files); }
};

/// The quick-tools panels open the program's settings window.
class QuickToolsShell final : public QuickToolsController::Shell {
public:
    void openSettings() override
    {
        AppActions::openSettings(SettingsPage::quickTools, QLatin1String(QuickToolsSettings::favoritesField));
    }
};

} // namespace

QuickToolsController& QuickToolsController::shared()
{
    static QuickToolsShell shell;
    static auto* instance = new QuickToolsController(shell);
    return *instance;
}

LinkActions& LinkActions::shared()
{
    // Without a link to clean, the links pane opens.
    static auto* actions = new LinkActions(Prefs::shared(), ClipboardHistory::shared().watch(),
                                           [] { AppActions::openSettings(SettingsPage::links, QLatin1String(LinkSettings::linkField)); });
    return *actions;
}

TodayStore& TodayStore::shared()
{
    static TodayReactions reactions;
    static auto* store = new TodayStore(Paths::dataFile(QStringLiteral("today.json")), reactions, {}, {});
    return *store;
}

QuickTimer& QuickTimer::shared()
{
    static TimerReactions reactions;
    static auto* timer = new QuickTimer(reactions, {});
    return *timer;
}

SystemStats& SystemStats::shared()
{
    static HealthToasts alerts;
    static auto* stats = new SystemStats(Prefs::shared(), SystemReaders::live(), PowerSupply::shared(),
                                         MemoryMonitor::shared(), QDir::homePath(), alerts);
    return *stats;
}

ZeruModel& ZeruModel::shared()
{
    static ConverterServices services;
    static auto* model = new ZeruModel(services);
    return *model;
}
