#pragma once

#include "kit/export.h"

#include "features/today/rules/today_data.h"
#include "features/today/views/customize_today.h"

#include <QPointer>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class CalendarService;
class InsightsChart;
class QHBoxLayout;
class QPushButton;
class QUrl;
class TodayStore;

/// The Today page: the visible cards in the user's order, the buttons
/// "Rückblick: letzte 7 Tage" and "Anpassen", and on request the seven-day
/// chart. The island shows it compact (buttons in the island palette's
/// accent), the window "Heute" in full (the accent theme's colour).
/// Main thread only.
class TodayView final : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    TodayView(TodayStore& store, CalendarService& calendar, bool compact, OpenUrl openUrl, QWidget* parent = nullptr);

    bool compact() const { return m_compact; }
    bool showsInsights() const { return m_showInsights; }
    /// The card widgets in the row, in order.
    QList<QWidget*> cards() const;
    QPushButton* insightsButton() const { return m_insights; }
    QPushButton* customizeButton() const { return m_customize; }
    InsightsChart* chart() const { return m_chart; }
    /// The open popover, if any.
    CustomizeToday* popover() const { return m_popover; }

    void toggleInsights();
    void openCustomizing();

private:
    void rebuildCards();
    void refreshButtons();

    TodayStore& m_store;
    CalendarService& m_calendar;
    bool m_compact;
    OpenUrl m_openUrl;
    bool m_showInsights = false;
    QList<TodayData::Card> m_shown;
    bool m_built = false;
    QHBoxLayout* m_row;
    QPushButton* m_insights;
    QPushButton* m_customize;
    InsightsChart* m_chart;
    QPointer<CustomizeToday> m_popover;
};

QUELLIX_EXPORT_END
