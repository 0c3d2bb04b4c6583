#pragma once

#include "kit/export.h"

#include "features/calendar/calendar_service.h"

#include <QUrl>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QStackedLayout;
class IslandPillButton;

/// The island's next-event tile: the next appointment's title, how long
/// until it starts (or since when it runs) and, for an online meeting, a
/// join button; without a calendar the hint to set one up. Reads the
/// calendar service only. Main thread only.
class NextEventTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;
    using OpenUrl = std::function<void(const QUrl&)>;

    NextEventTile(CalendarService& calendar, OpenUrl openUrl, std::function<QDateTime()> now,
                  QWidget* parent = nullptr);

    /// "In 5 Min.", "Um 14:30" (from an hour ahead) or "Läuft seit 12 Min.".
    static QString relative(const CalendarService::Event& event, const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void tick();
    void join();

    CalendarService& m_calendar;
    OpenUrl m_openUrl;
    std::function<QDateTime()> m_now;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_notice = nullptr;
    QWidget* m_event = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_relative = nullptr;
    QLabel* m_time = nullptr;
    IslandPillButton* m_join = nullptr;
};

QUELLIX_EXPORT_END
