// Reading "today.json", which may be hand-edited or come from a backup:
// whatever decodes survives being written and read again unchanged, and the
// day's rules run on it without harm.

#include "core/json_file.h"
#include "features/today/rules/insights.h"
#include "features/today/rules/reminder_preset.h"
#include "features/today/rules/today_data.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const auto json = JsonFileIO::parse(data);
    if (!json)
        return 0;
    auto today = TodayData::fromJson(*json);
    if (!today)
        return 0;
    const auto back = TodayData::fromJson(*JsonFileIO::parse(jsonFileBytes(today->toJson())));
    require(back && *back == *today);

    static const QTimeZone zone("Europe/Zurich");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1741770000, QTimeZone::utc());
    for (const TaskItem& task : std::as_const(today->tasks)) {
        const QString clean = TodayData::cleanTitle(task.title);
        require(clean == TodayData::cleanTitle(clean));
    }
    require(Insights::lastSevenDays(*today, now, zone).size() == 7);
    for (const TaskItem& task : today->due(now))
        require(!task.isDone() && task.remindAt && *task.remindAt <= now);
    for (ReminderPreset preset : ReminderPreset::allCases())
        require(preset.date(now, zone) > now);
    if (!today->tasks.isEmpty()) {
        today->toggle(today->tasks.constFirst().id, now);
        today->addFocus(25, now, zone);
    }
    today->pruneOldDone(now);
    return 0;
}
