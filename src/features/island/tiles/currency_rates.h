#pragma once

#include "kit/export.h"

#include "core/http.h"
#include "features/island/tiles/rules/converter.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The euro reference rates of the European Central Bank, fetched from the
/// Frankfurter service, kept in the settings ("rates.eur", "rates.day",
/// "rates.fetched") and fetched again at most twice a day, never more than
/// once a minute. Main thread only; the program uses shared(), tests build
/// one over their own store, clock and local server.
class CurrencyRates final : public QObject {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    static constexpr qint64 maxAgeSeconds = 12 * 3600;
    static constexpr qint64 retrySeconds = 60;
    static constexpr int transferTimeoutMs = 15000;

    static CurrencyRates& shared();
    CurrencyRates(Defaults& store, Now now, QObject* parent = nullptr);

    /// Starts a fetch when none runs, the last attempt is more than a
    /// minute ago and the cache is empty or older than 12 hours. Returns at once.
    void refreshIfNeeded();

    const Converter::Rates& rates() const { return m_rates; }
    /// The rates' reference date as the service writes it; empty before any.
    const QString& day() const { return m_day; }
    /// The last attempt failed and no rates are cached.
    bool failed() const { return m_failed; }
    bool loading() const { return m_loading; }

    /// Where the service is asked (tests use a local server).
    void setBase(const QUrl& base) { m_base = base; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

Q_SIGNALS:
    /// Rates, date or the failure flag changed.
    void changed();

private:
    void finish(const Http::Reply& reply);

    Defaults& m_store;
    Now m_now;
    QUrl m_base = QUrl(QStringLiteral("https://api.frankfurter.app"));
    int m_timeoutMs = transferTimeoutMs;
    Converter::Rates m_rates;
    QString m_day;
    bool m_failed = false;
    bool m_loading = false;
    QDateTime m_fetched;
    QDateTime m_lastAttempt;
};

QUELLIX_EXPORT_END
