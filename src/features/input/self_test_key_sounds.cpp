#include "core/self_test.h"

#include "features/input/key_sounds.h"
#include "features/input/rules/key_click.h"
#include "kit/key_sound_profile.h"

#include <algorithm>
#include <cmath>

namespace SelfTest {

void keySounds()
{
    constexpr double rate = 44100;
    const QVector<float> sample = KeyClick::synthesize(KeySoundProfile::typewriter, rate, 1, false);
    check(QStringLiteral("Tastengeräusch wird erzeugt"), sample.size() > 1000,
          QString::number(sample.size()) + QStringLiteral(" Samples"));

    // Every profile, every variant, press and release: loud enough to hear
    // and never clipped.
    QList<float> peaks;
    for (KeySoundProfile profile : RawEnum::allCases<KeySoundProfile>()) {
        for (int variant = 0; variant <= 4; ++variant) {
            for (bool release : {false, true}) {
                const QVector<float> s = KeyClick::synthesize(profile, rate, variant, release);
                float peak = 0;
                for (float v : s)
                    peak = std::max(peak, std::abs(v));
                peaks.append(peak);
            }
        }
    }

    // The recorded sets as installed (rendered by scripts/render-key-sounds.py).
    const QString folder = KeySounds::recordingsFolder();
    const QList<QVector<float>> cherry = KeySounds::recordings(folder, QStringLiteral("cherry"));
    check(QStringLiteral("Nachgebildete Cherry-Tastenklänge (CC0) sind im Paket"),
          cherry.size() == 32
              && std::all_of(cherry.cbegin(), cherry.cend(), [](const QVector<float>& s) { return s.size() > 4000; }),
          QString::number(cherry.size()) + QStringLiteral(" Dateien"));
    const qsizetype clicks = KeySounds::recordings(folder, QStringLiteral("pclick")).size();
    const qsizetype ticks = KeySounds::recordings(folder, QStringLiteral("ptick")).size();
    check(QStringLiteral("Pellwin-Klicks (CC0) sind im Paket"), clicks == 5 && ticks == 3,
          QStringLiteral("%1 Klicks, %2 Ticks").arg(clicks).arg(ticks));

    const auto [low, high] = std::minmax_element(peaks.cbegin(), peaks.cend());
    check(QStringLiteral("Alle Tastenklänge hörbar und ohne Übersteuern"),
          !peaks.isEmpty() && std::all_of(peaks.cbegin(), peaks.cend(), [](float p) { return p > 0.02f && p <= 1.0f; }),
          peaks.isEmpty() ? QString()
                          : QStringLiteral("Spitzen %1…%2").arg(double(*low), 0, 'f', 3).arg(double(*high), 0, 'f', 3));
}

} // namespace SelfTest
