#include "features/island/tiles/currency_rates.h"
#include "core/prefs_keys.h"

#include "core/defaults.h"
#include "features/island/tiles/rules/frankfurter.h"

#include <QUrlQuery>
#include <QVariantMap>

#include <cmath>

namespace {

const QString ratesKey = QString::fromLatin1(SettingsKey::ratesEur);
const QString dayKey = QString::fromLatin1(SettingsKey::ratesDay);
const QString fetchedKey = QString::fromLatin1(SettingsKey::ratesFetched);

/// The stored table; anything but code → number (finite, above 0) reads as none.
Converter::Rates storedRates(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QVariantMap)
        return {};
    Converter::Rates out;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const int type = it.value().metaType().id();
        if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong)
            return {};
        const double rate = it.value().toDouble();
        if (!std::isfinite(rate) || rate <= 0)
            return {};
        out.insert(it.key(), rate);
    }
    return out;
}

} // namespace

CurrencyRates& CurrencyRates::shared()
{
    static CurrencyRates* instance = [] {
        auto* rates = new CurrencyRates(Defaults::standard(), [] { return QDateTime::currentDateTimeUtc(); });
        // Tests of the whole program answer from a local server.
        const QUrl base(qEnvironmentVariable("APP_FRANKFURTER_URL"));
        if (base.isValid() && !base.host().isEmpty())
            rates->setBase(base);
        return rates;
    }();
    return *instance;
}

CurrencyRates::CurrencyRates(Defaults& store, Now now, QObject* parent)
    : QObject(parent), m_store(store), m_now(std::move(now))
{
    m_rates = storedRates(m_store.object(ratesKey));
    m_day = m_store.string(dayKey).value_or(QString());
    m_fetched = m_store.date(fetchedKey).value_or(QDateTime());
}

void CurrencyRates::refreshIfNeeded()
{
    if (m_loading)
        return;
    const QDateTime now = m_now();
    if (m_lastAttempt.isValid() && m_lastAttempt.secsTo(now) <= retrySeconds)
        return;
    if (!m_rates.isEmpty() && m_fetched.isValid() && m_fetched.secsTo(now) <= maxAgeSeconds)
        return;
    m_loading = true;
    m_lastAttempt = now;
    Http::Request request;
    QUrl url = m_base;
    url.setPath(QStringLiteral("/v1/latest"));
    url.setQuery(QUrlQuery{{QStringLiteral("base"), QStringLiteral("EUR")}});
    request.url = url;
    request.timeoutMs = m_timeoutMs;
    request.maxBytes = Frankfurter::bodyCap;
    Http::send(std::move(request), this, [this](const Http::Reply& reply) { finish(reply); });
}

void CurrencyRates::finish(const Http::Reply& reply)
{
    m_loading = false;
    // The status is not looked at: an error page does not decode.
    const std::optional<Frankfurter::Answer> answer = reply.ok() ? Frankfurter::decode(reply.body) : std::nullopt;
    if (answer && !answer->rates.isEmpty()) {
        m_rates = answer->rates;
        m_day = answer->day;
        m_fetched = m_now();
        m_failed = false;
        QVariantMap stored;
        for (auto it = m_rates.begin(); it != m_rates.end(); ++it)
            stored.insert(it.key(), it.value());
        m_store.set(ratesKey, stored);
        m_store.set(dayKey, m_day);
        m_store.set(fetchedKey, m_fetched);
    } else {
        m_failed = m_rates.isEmpty();
    }
    Q_EMIT changed();
}
