#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

class CalendarService;
class QuickTimer;
class Shelf;
class TodayStore;

// Today as the island shows it: due reminders, the quick timer's and the
// focus session's countdowns, the page "today" and the shelf. Each part
// works on the program's store it is given, which outlives it. Main thread
// only.

/// The first due task, only while Today is on.
class TodayReminders final : public IslandReminders {
public:
    explicit TodayReminders(IslandReach<TodayStore> store);
    void watch(QObject* context, std::function<void()> changed) override;
    std::optional<Reminder> due() const override;
    void snooze(const QString& id) override;
    void done(const QString& id) override;

private:
    IslandReach<TodayStore> m_store;
};

/// The quick timer, and the focus session while Today is on.
class TodayCountdowns final : public IslandCountdowns {
public:
    TodayCountdowns(IslandReach<TodayStore> store, IslandReach<QuickTimer> timer);
    void watch(QObject* context, std::function<void()> changed) override;
    WingRules::Progress progress(const QDateTime& now) const override;

private:
    IslandReach<TodayStore> m_store;
    IslandReach<QuickTimer> m_timer;
};

/// The page "today": tasks, note, focus and the day's events.
class TodayPage final : public IslandPage {
public:
    using OpenUrl = std::function<void(const QUrl&)>;
    TodayPage(IslandReach<TodayStore> store, IslandReach<CalendarService> calendar, OpenUrl openUrl);
    QWidget* page(QWidget* parent) override;

private:
    IslandReach<TodayStore> m_store;
    IslandReach<CalendarService> m_calendar;
    OpenUrl m_openUrl;
};

/// The shelf of parked files.
class TodayShelf final : public IslandShelf {
public:
    using Reveal = std::function<void(const QList<QUrl>&)>;
    TodayShelf(IslandReach<Shelf> shelf, TodayPage::OpenUrl open, Reveal reveal);
    void watch(QObject* context, std::function<void()> changed) override;
    QList<QUrl> files() const override;
    void add(const QList<QUrl>& urls) override;
    void prune() override;
    void remove(const QUrl& url) override;
    void open(const QUrl& url) override;
    void showInFileManager(const QUrl& url) override;

private:
    IslandReach<Shelf> m_shelf;
    TodayPage::OpenUrl m_open;
    Reveal m_reveal;
};

QUELLIX_EXPORT_END
