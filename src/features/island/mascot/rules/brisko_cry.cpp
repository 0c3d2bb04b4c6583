#include "features/island/mascot/rules/brisko_cry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace BriskoCries {

QList<BriskoCry> all()
{
    return {BriskoCry::tap, BriskoCry::drag, BriskoCry::land};
}

QString rawValue(BriskoCry cry)
{
    switch (cry) {
    case BriskoCry::tap:
        return QStringLiteral("tap");
    case BriskoCry::drag:
        return QStringLiteral("drag");
    case BriskoCry::land:
        return QStringLiteral("land");
    }
    return {};
}

std::optional<BriskoCry> fromRaw(const QString& raw)
{
    for (BriskoCry cry : all())
        if (rawValue(cry) == raw)
            return cry;
    return std::nullopt;
}

double duration(BriskoCry cry)
{
    switch (cry) {
    case BriskoCry::tap:
        return 0.16;
    case BriskoCry::drag:
        return 0.24;
    case BriskoCry::land:
        return 0.18;
    }
    return 0.16;
}

QList<float> samples(BriskoCry cry, double sampleRate)
{
    using std::numbers::pi;
    const double length = duration(cry);
    const qint64 n = std::max<qint64>(64, qint64(sampleRate * length));
    const double k = cry == BriskoCry::drag ? 3.2 : 6.5;
    QList<float> out;
    out.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        const double t = double(i) / sampleRate;
        const double p = t / length;
        const double attack = std::sin(std::min(8 * p, 1.0) * pi / 2);
        const double decay = std::exp(-k * p);
        double f = 0;
        switch (cry) {
        case BriskoCry::tap:
            f = 640 + 420 * p;
            break;
        case BriskoCry::drag:
            f = 500 + 180 * std::sin(4 * pi * p);
            break;
        case BriskoCry::land:
            f = 380 - 140 * p;
            break;
        }
        // The phase is the momentary pitch times the time, not a sum: it
        // bends the sweep further, which is how the cries sound.
        out.append(float(0.42 * attack * decay * (std::sin(2 * pi * f * t) + 0.32 * std::sin(4 * pi * f * t))));
    }
    return out;
}

} // namespace BriskoCries
