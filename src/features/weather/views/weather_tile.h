#pragma once

#include "kit/export.h"

#include <QList>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QStackedLayout;
class CardHeader;
class WeatherService;

/// The curve of the coming hours' temperatures: a filled area under an
/// accent line, 20 points high. Main thread only.
class TemperatureCurve final : public QWidget {
    Q_OBJECT
public:
    explicit TemperatureCurve(QWidget* parent = nullptr);
    void setHours(const QList<double>& hours);
    QList<double> hours() const { return m_hours; }
    QSize sizeHint() const override { return {120, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> m_hours;
};

/// The island's weather tile: the place, temperature and symbol, the
/// description, and the coming hours with today's high and low; without a
/// reading the failure or a hint, and a click on them opens the setting of
/// the city (`openSetting`, the caller's). Reads the weather service only.
/// Main thread only.
class WeatherTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;
    WeatherTile(WeatherService& weather, std::function<void()> openSetting, QWidget* parent = nullptr);

private:
    void refresh();

    WeatherService& m_weather;
    CardHeader* m_header = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_reading = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_temperature = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_description = nullptr;
    TemperatureCurve* m_curve = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_sun = nullptr;
};

QUELLIX_EXPORT_END
