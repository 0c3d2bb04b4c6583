#include "features/today/today_island.h"

#include "core/prefs.h"
#include "features/calendar/calendar_service.h"
#include "features/today/quick_timer.h"
#include "features/today/shelf.h"
#include "features/today/today_store.h"
#include "features/today/views/today_view.h"

namespace {

bool todayOn()
{
    return Prefs::shared().modules().contains(Module::today);
}

std::optional<TaskItem> dueTask(const TodayStore& store, const QString& id)
{
    for (const TaskItem& task : store.due()) {
        if (task.id.toString(QUuid::WithoutBraces) == id)
            return task;
    }
    return std::nullopt;
}

} // namespace

// ---- reminders ----------------------------------------------------------------

TodayReminders::TodayReminders(IslandReach<TodayStore> store) : m_store(store) {}

void TodayReminders::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_store(), &TodayStore::dueChanged, context, changed);
}

std::optional<IslandReminders::Reminder> TodayReminders::due() const
{
    if (!todayOn() || m_store().due().isEmpty())
        return std::nullopt;
    const TaskItem& task = m_store().due().constFirst();
    return Reminder{task.id.toString(QUuid::WithoutBraces), task.title, task.remindAt.value_or(QDateTime())};
}

void TodayReminders::snooze(const QString& id)
{
    if (const auto task = dueTask(m_store(), id))
        m_store().snooze(*task, 10);
}

void TodayReminders::done(const QString& id)
{
    if (const auto task = dueTask(m_store(), id))
        m_store().toggle(*task);
}

// ---- countdowns ---------------------------------------------------------------

TodayCountdowns::TodayCountdowns(IslandReach<TodayStore> store, IslandReach<QuickTimer> timer) : m_store(store), m_timer(timer) {}

void TodayCountdowns::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_timer(), &QuickTimer::endChanged, context, changed);
    QObject::connect(&m_store(), &TodayStore::focusChanged, context, changed);
}

WingRules::Progress TodayCountdowns::progress(const QDateTime& now) const
{
    WingRules::Progress p;
    p.timerRunning = m_timer().running();
    p.timerLength = m_timer().length();
    p.timerEnd = m_timer().end();
    if (todayOn() && m_store().focusRunning()) {
        p.focusRunning = true;
        p.focusLength = m_store().focusLength();
        p.focusRemaining = m_store().focusRemaining(now);
    }
    return p;
}

// ---- page -----------------------------------------------------------------------

TodayPage::TodayPage(IslandReach<TodayStore> store, IslandReach<CalendarService> calendar, OpenUrl openUrl)
    : m_store(store), m_calendar(calendar), m_openUrl(std::move(openUrl))
{
}

QWidget* TodayPage::page(QWidget* parent)
{
    // The events card shows what the calendar holds now.
    m_calendar().refreshIfStale();
    return new TodayView(m_store(), m_calendar(), true, m_openUrl, parent);
}

// ---- shelf ----------------------------------------------------------------------

TodayShelf::TodayShelf(IslandReach<Shelf> shelf, TodayPage::OpenUrl open, Reveal reveal)
    : m_shelf(shelf), m_open(std::move(open)), m_reveal(std::move(reveal))
{
}

void TodayShelf::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_shelf(), &Shelf::filesChanged, context, changed);
}

QList<QUrl> TodayShelf::files() const
{
    return m_shelf().files();
}

void TodayShelf::add(const QList<QUrl>& urls)
{
    m_shelf().add(urls);
}

void TodayShelf::prune()
{
    m_shelf().prune();
}

void TodayShelf::remove(const QUrl& url)
{
    m_shelf().remove(url);
}

void TodayShelf::open(const QUrl& url)
{
    m_open(url);
}

void TodayShelf::showInFileManager(const QUrl& url)
{
    m_reveal({url});
}
