#pragma once

#include "kit/export.h"

#include "core/repeating_timer.h"

#include "core/http.h"
#include "features/weather/rules/weather_rules.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QTimer;

/// The weather of the city the user named: Open-Meteo's geocoding, then its
/// forecast, when started, on opening the island when older than 600 s, and
/// every 600 s while the island is open (its tile is the only view of it);
/// a closed island costs no request and no wake-up.
/// Publishes the last reading or a German failure text; notifies only on
/// change. Main thread only; the program uses shared(), tests build one
/// pointed at a local server.
class WeatherService final : public QObject {
    Q_OBJECT
public:
    static constexpr int refreshSeconds = 600;
    static constexpr int transferTimeoutMs = 15000;
    static constexpr qint64 bodyCap = 4 * 1024 * 1024;
    using Now = std::function<QDateTime()>;

    static WeatherService& shared();
    WeatherService(Prefs& prefs, Now now, QObject* parent = nullptr);
    ~WeatherService() override;

    void start();
    void stop();
    bool started() const { return m_repeat.started(); }
    /// The island, and with it the tile, is open: while started, a reading
    /// older than 600 s is fetched again now and every 600 s as long as it
    /// stays open.
    void setShown(bool shown);
    /// The 600 s timer runs.
    bool timerActive() const { return m_repeat.active(); }
    /// Fetches again when started and the reading is missing or older than
    /// 600 s.
    void refreshIfStale();
    /// Reads the city setting and fetches (always, when `force`).
    void refresh(bool force);

    /// Asks for one city's weather without publishing it; `done` gets the
    /// reading or none on any failure. One fetch at a time per service: a
    /// new one (or a refresh) cancels it without calling `done`.
    void fetch(const QString& city, const std::function<void(std::optional<WeatherCurrent>)>& done);

    const std::optional<WeatherCurrent>& current() const { return m_current; }
    const std::optional<QString>& error() const { return m_error; }

    /// Where the two endpoints are asked (tests use a local server).
    void setBases(const QUrl& geocoding, const QUrl& forecast);
    /// The time one request may take (tests shorten it).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    /// Points both endpoints at APP_OPEN_METEO_URL when it is set (tests of
    /// the whole program use a local server).
    static void applyBaseOverride(WeatherService& service);
    static QString failureText() { return QStringLiteral("Wetter nicht verfügbar"); }

Q_SIGNALS:
    void currentChanged();
    void errorChanged();

private:
    void setCurrent(std::optional<WeatherCurrent> current);
    void setError(std::optional<QString> error);
    void cancel();
    void get(const QUrl& url, Http::Done done);
    void failed(const QString& city);

    Prefs& m_prefs;
    Now m_now;
    RepeatWhileShown m_repeat;
    Http::Call m_call;
    quint64 m_generation = 0;
    QUrl m_geocoding = QUrl(QStringLiteral("https://geocoding-api.open-meteo.com"));
    QUrl m_forecast = QUrl(QStringLiteral("https://api.open-meteo.com"));
    int m_timeoutMs = transferTimeoutMs;
    QString m_lastCity;
    /// The city the reading in m_current belongs to.
    QString m_currentCity;
    std::optional<WeatherCurrent> m_current;
    std::optional<QString> m_error;
};

QUELLIX_EXPORT_END
