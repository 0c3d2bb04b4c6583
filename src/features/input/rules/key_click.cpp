#include "features/input/rules/key_click.h"

#include <cmath>
#include <numbers>

namespace {

struct Mode {
    double frequency;
    double decay;
    double amplitude;
};

struct Model {
    double gain;
    double tick;
    double noiseDecay;
    double noiseMix;
    double duration;
    std::array<Mode, 3> modes;
    int modeCount;
};

const Model& model(KeySoundProfile profile)
{
    static const Model soft{0.7, 0.0, 260, 0.25, 0.05, {{{420, 90, 0.8}, {900, 140, 0.3}}}, 2};
    static const Model click{0.6, 0.3, 300, 0.5, 0.04, {{{2600, 220, 0.5}, {1300, 160, 0.4}}}, 2};
    static const Model typewriter{0.65, 0.5, 140, 0.55, 0.09, {{{1400, 70, 0.6}, {640, 55, 0.5}, {3100, 160, 0.25}}}, 3};
    static const Model thock{0.9, 0.0, 380, 0.3, 0.11, {{{190, 38, 1.0}, {330, 55, 0.55}, {780, 110, 0.2}}}, 3};
    static const Model blue{0.7, 0.9, 450, 0.4, 0.07, {{{2300, 150, 0.45}, {980, 90, 0.45}, {3900, 260, 0.2}}}, 3};
    static const Model bubble{0.8, 0.0, 500, 0.1, 0.08, {{{520, 48, 0.9}, {1040, 70, 0.35}}}, 2};
    switch (profile) {
    case KeySoundProfile::soft: return soft;
    case KeySoundProfile::typewriter: return typewriter;
    case KeySoundProfile::thock: return thock;
    case KeySoundProfile::blue: return blue;
    case KeySoundProfile::bubble: return bubble;
    default: return click;
    }
}

} // namespace

QVector<float> KeyClick::synthesize(KeySoundProfile profile, double sampleRate, int variant, bool release)
{
    const Model& m = model(profile);
    const double r = sampleRate;
    double s = (variant % 4 - 1) * 0.035 + 1;
    if (variant == 4)
        s *= 0.72;
    if (release)
        s *= 1.25;
    const double length = r * ((variant == 4 ? 1.3 : 1.0) * (release ? m.duration * 0.55 : m.duration));
    if (!std::isfinite(length) || length <= -1 || length >= 4294967296.0)
        return {};
    const auto frames = quint32(length);
    const auto tickStart = qint64(r * 0.003);
    const bool ticks = !release && profile != KeySoundProfile::soft && profile != KeySoundProfile::thock
                       && profile != KeySoundProfile::bubble;
    quint32 state = quint32(variant) * 7919u + 305419896u;
    double y = 0;
    constexpr double twoPi = 2 * std::numbers::pi;
    QVector<float> out(static_cast<qsizetype>(frames));
    for (quint32 i = 0; i < frames; ++i) {
        const double t = i / r;
        double tonal = 0;
        for (int k = 0; k < m.modeCount; ++k)
            tonal += m.modes[k].amplitude * std::sin(twoPi * m.modes[k].frequency * s * t) * std::exp(-m.modes[k].decay * t);
        state = state * 1664525u + 1013904223u;
        const double n = qint32(state) / 2147483647.0;
        y += (n - y) * 0.35;
        double e = (1 - m.noiseMix) * tonal + std::exp(-m.noiseDecay * t) * (2 * m.noiseMix * y);
        if (ticks && qint64(i) >= tickStart) {
            const double u = double(qint64(i) - tickStart) / r;
            e += m.tick * std::sin(twoPi * 4200 * s * u) * std::exp(-900 * u);
        }
        double sample = m.gain * e;
        if (t < 0.0004)
            sample *= t / 0.0004;
        out[i] = float(sample * (release ? 0.45 : 0.8));
    }
    return out;
}

int KeyClick::variantFor(quint32 keyCode)
{
    switch (keyCode) {
    case 36: case 49: case 51: case 56: case 60: case 76: return 4;
    default: return int(keyCode % 4);
    }
}

bool KeyClick::isRecorded(KeySoundProfile profile)
{
    return profile == KeySoundProfile::cherry || profile == KeySoundProfile::pellwinClick
        || profile == KeySoundProfile::pellwinTick;
}
