#include "kit/clock_format.h"

#include <cmath>

namespace Clock {

QString format(double seconds)
{
    // NaN and negative time both read as "nothing left".
    const double up = std::isfinite(seconds) ? std::ceil(seconds) : 0.0;
    const qint64 total = up > 0 ? static_cast<qint64>(std::min(up, 9.0e15)) : 0;
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace Clock
