#include "features/weather/weather_settings.h"

#include "core/prefs.h"
#include "features/weather/weather_service.h"
#include "ui/form_text.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace WeatherSettings {

QWidget* makeSection(Prefs& prefs, WeatherService& weather)
{
    auto* box = new QGroupBox(QStringLiteral("Wetter"));
    box->setObjectName(QStringLiteral("weather"));
    auto* column = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    auto* city = new QLineEdit(prefs.weatherCity());
    city->setObjectName(QLatin1String(cityField));
    city->setPlaceholderText(QStringLiteral("z. B. Zürich"));
    form->addRow(QStringLiteral("Stadt"), city);
    auto* found = new QLabel;
    found->setObjectName(QStringLiteral("found"));
    found->setTextFormat(Qt::PlainText);
    auto* foundLabel = new QLabel(QStringLiteral("Gefunden"));
    form->addRow(foundLabel, found);
    column->addLayout(form);
    auto* load = new QPushButton(QStringLiteral("Wetter laden"));
    load->setObjectName(QStringLiteral("load"));
    column->addWidget(load, 0, Qt::AlignLeft);
    QLabel* failure = FormText::failure(QString());
    failure->setObjectName(QStringLiteral("failure"));
    column->addWidget(failure);
    column->addWidget(FormText::caption(QStringLiteral("Nur der Stadtname geht an Open-Meteo, nie dein Standort.")));

    // Typing alone changes nothing; Return and the button store and load.
    auto submit = [&prefs, &weather, city] {
        prefs.setWeatherCity(city->text());
        weather.refresh(true);
    };
    QObject::connect(city, &QLineEdit::returnPressed, box, submit);
    QObject::connect(load, &QPushButton::clicked, box, submit);
    auto show = [&weather, found, foundLabel, failure] {
        const auto& current = weather.current();
        found->setVisible(current.has_value());
        foundLabel->setVisible(current.has_value());
        if (current)
            found->setText(current->place + QStringLiteral(", ") + WeatherText::degrees(current->temperature) + QStringLiteral("°"));
        failure->setVisible(weather.error().has_value());
        failure->setText(weather.error().value_or(QString()));
    };
    QObject::connect(&weather, &WeatherService::currentChanged, box, show);
    QObject::connect(&weather, &WeatherService::errorChanged, box, show);
    show();
    return box;
}

} // namespace WeatherSettings
