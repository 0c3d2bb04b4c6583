#include "features/input/rules/smooth_scroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int unitsPerStep = 120;

/// 30 % of what is left, but at least one unit while a unit is left, so a
/// glide always covers its whole steps (programs that count only whole
/// steps would otherwise miss the last one).
int stepOf(double rest)
{
    const double left = std::min(std::abs(rest), double(std::numeric_limits<int>::max() / 2));
    double step = std::round(0.3 * left);
    if (step < 1)
        step = std::round(left);
    return int(rest < 0 ? -step : step);
}

} // namespace

void SmoothScroll::add(double vertical, double horizontal, const QString& app)
{
    if (!std::isfinite(vertical) || !std::isfinite(horizontal))
        return;
    if (m_running && app != m_app)
        stop();
    m_restV += vertical;
    m_restH += horizontal;
    m_app = app;
    m_running = true;
}

std::optional<SmoothScroll::Step> SmoothScroll::frame(bool allowed, const QString& app)
{
    if (!m_running)
        return std::nullopt;
    if (!allowed || app != m_app) {
        stop();
        return std::nullopt;
    }
    Step s;
    s.vertical = stepOf(m_restV);
    s.horizontal = stepOf(m_restH);
    if (s.vertical == 0 && s.horizontal == 0) {
        // What is left is less than a unit: dropped.
        stop();
        return std::nullopt;
    }
    m_restV -= s.vertical;
    m_restH -= s.horizontal;
    m_partV += s.vertical;
    m_partH += s.horizontal;
    s.verticalLines = m_partV / unitsPerStep;
    s.horizontalLines = m_partH / unitsPerStep;
    m_partV -= s.verticalLines * unitsPerStep;
    m_partH -= s.horizontalLines * unitsPerStep;
    return s;
}

void SmoothScroll::stop()
{
    m_restV = m_restH = 0;
    m_partV = m_partH = 0;
    m_app.clear();
    m_running = false;
}
