#include "features/weather/views/weather_tile.h"

#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/control_action.h"
#include "features/weather/weather_service.h"
#include "ui/card_header.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Role = ContentStyle::Role;

QPainterPath outline(const QList<QPointF>& points, const QSizeF& size, bool closed)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    if (closed) {
        path.lineTo(size.width(), size.height());
        path.lineTo(0, size.height());
        path.closeSubpath();
    }
    return path;
}

/// The tile's face without a reading: the whole of it takes the click that
/// leads to the city's setting, the hint or failure wrapped inside.
class SettingLink final : public QAbstractButton {
public:
    explicit SettingLink(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // A button hands its children the button roles (and so the button
        // text's colour); the hint keeps the tile's own.
        setBackgroundRole(QPalette::Window);
        setForegroundRole(QPalette::WindowText);
        setAccessibleName(QStringLiteral("Stadt in den Einstellungen festlegen"));
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

TemperatureCurve::TemperatureCurve(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("curve"));
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TemperatureCurve::setHours(const QList<double>& hours)
{
    m_hours = hours;
    setAccessibleName(QStringLiteral("Temperatur der nächsten %1 Stunden").arg(hours.size()));
    const double lo = hours.isEmpty() ? 0 : *std::min_element(hours.cbegin(), hours.cend());
    const double hi = hours.isEmpty() ? 0 : *std::max_element(hours.cbegin(), hours.cend());
    setAccessibleDescription(QStringLiteral("von %1 bis %2 Grad").arg(WeatherText::degrees(lo), WeatherText::degrees(hi)));
    update();
}

void TemperatureCurve::paintEvent(QPaintEvent*)
{
    const QSizeF box = size();
    const QList<QPointF> points = Sparkline::points(Sparkline::normalized(m_hours), box);
    if (points.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = islandPalette().accent;
    QLinearGradient fill(0, 0, 0, box.height());
    fill.setColorAt(0, withOpacity(accent, 0.28));
    fill.setColorAt(1, withOpacity(accent, 0));
    p.fillPath(outline(points, box, true), fill);
    p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(outline(points, box, false));
}

WeatherTile::WeatherTile(WeatherService& weather, std::function<void()> openSetting, QWidget* parent)
    : QWidget(parent), m_weather(weather)
{
    setObjectName(QStringLiteral("weatherTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    m_header = new CardHeader(QStringLiteral("Wetter"), QStringLiteral("location"), content);
    column->addWidget(m_header);
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);

    auto* link = new SettingLink(content);
    link->setObjectName(QStringLiteral("setCity"));
    ControlAction::onClick(link, std::move(openSetting));
    m_empty = link;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->addStretch(1);
    m_message = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::secondary);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("message"));
    empty->addWidget(m_message);
    m_pages->addWidget(m_empty);

    m_reading = new QWidget(content);
    auto* reading = new QVBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    m_temperature = ContentStyle::text(QString(), TypeStyle::islandNumber(), Role::primary);
    m_temperature->setObjectName(QStringLiteral("temperature"));
    m_symbol = ContentStyle::symbol(QStringLiteral("cloud.fill"), 20, Role::primary);
    top->addWidget(m_temperature);
    top->addWidget(m_symbol);
    top->addStretch(1);
    reading->addLayout(top);
    m_description = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::secondary, 1);
    m_description->setObjectName(QStringLiteral("description"));
    reading->addWidget(m_description);
    reading->addStretch(1);
    m_curve = new TemperatureCurve(m_reading);
    reading->addWidget(m_curve);
    m_summary = ContentStyle::elided(QString(), TypeStyle::islandMicroNumber(), Role::tertiary, 1);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_sun = ContentStyle::elided(QString(), TypeStyle::islandMicroNumber(), Role::tertiary, 1);
    m_sun->setObjectName(QStringLiteral("sun"));
    reading->addWidget(m_summary);
    reading->addWidget(m_sun);
    m_pages->addWidget(m_reading);

    connect(&m_weather, &WeatherService::currentChanged, this, &WeatherTile::refresh);
    connect(&m_weather, &WeatherService::errorChanged, this, &WeatherTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void WeatherTile::refresh()
{
    const auto& current = m_weather.current();
    if (!current) {
        m_header->setTitle(QStringLiteral("Wetter"));
        m_message->setText(m_weather.error().value_or(QStringLiteral("Stadt in den Einstellungen festlegen")));
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    const WeatherCurrent& w = *current;
    m_header->setTitle(w.place);
    const WeatherCode::Description d = WeatherCode::describe(w.code, w.isDay);
    m_temperature->setText(WeatherText::degrees(w.temperature) + QStringLiteral("°"));
    ContentStyle::setSymbol(m_symbol, d.symbol, 20, Role::primary);
    ContentStyle::setElidedText(m_description, d.text);
    const QString summary = QStringLiteral("H %1°  T %2°  ·  %3")
                                .arg(WeatherText::degrees(w.high), WeatherText::degrees(w.low),
                                     WeatherText::age(w.fetched, QDateTime::currentDateTimeUtc()));
    ContentStyle::setElidedText(m_summary, summary);
    const bool curve = w.hours.size() >= 3;
    m_curve->setVisible(curve);
    m_curve->setHours(w.hours);
    m_sun->setVisible(!curve);
    ContentStyle::setElidedText(m_sun, QStringLiteral("\u2600\uFE0E %1–%2").arg(w.sunrise, w.sunset));
    m_summary->setToolTip(curve ? QStringLiteral("Gefühlt %1° · Sonne %2–%3 · %4")
                                      .arg(WeatherText::degrees(w.feelsLike), w.sunrise, w.sunset,
                                           QLocale().toString(w.fetched.toLocalTime().time(), QLocale::ShortFormat))
                                : QString());
    m_pages->setCurrentWidget(m_reading);
}
