#include "features/input/rules/cleaning_lock.h"

#include "kit/count_text.h"

#include <algorithm>
#include <cmath>

bool CleaningLock::Escapes::press(double now)
{
    m_times.removeIf([now](double t) { return now - t >= escapeWindow; });
    m_times.append(now);
    return m_times.size() >= 3;
}

int CleaningLock::secondsLeft(std::optional<double> deadline, double now)
{
    if (!deadline)
        return 0;
    return std::max(0, static_cast<int>(std::trunc(*deadline - now)));
}

QString CleaningLock::countdownText(int seconds)
{
    return CountText::of(seconds, QStringLiteral("Sekunde"), QStringLiteral("Sekunden"));
}
