#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QLabel;
class QTimer;

/// A round watch face without marks: hour, minute and second hands.
class AnalogWatch final : public QWidget {
    Q_OBJECT
public:
    explicit AnalogWatch(QWidget* parent = nullptr);
    void setTime(const QTime& time);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTime m_time;
};

/// The days of one month in weeks of the locale, today marked.
class MonthGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cellWidth = 16;
    static constexpr int cellHeight = 12;
    static constexpr int gap = 2;
    explicit MonthGrid(QWidget* parent = nullptr);
    void setDate(const QDate& date);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate m_date;
    QList<int> m_cells;
};

/// The island's clock tile: the time, this month, and a watch face when
/// the user wants one. Redraws itself every second while shown. Main thread
/// only.
class ClockTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;
    using Now = std::function<QDateTime()>;
    ClockTile(Prefs& prefs, Now now, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    Prefs& m_prefs;
    Now m_now;
    AnalogWatch* m_watch = nullptr;
    QLabel* m_time = nullptr;
    MonthGrid* m_month = nullptr;
    QTimer* m_timer = nullptr;
};

QUELLIX_EXPORT_END
