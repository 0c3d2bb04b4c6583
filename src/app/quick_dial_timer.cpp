#include "app/quick_dial_timer.h"

#include "features/mixer/dial_controller.h"
#include "features/today/quick_timer.h"

DialController& DialController::shared()
{
    static QuickDialTimer timer(QuickTimer::shared());
    static auto* instance = new DialController(timer);
    return *instance;
}

bool QuickDialTimer::running() const { return m_timer.running(); }

std::optional<QDateTime> QuickDialTimer::end() const { return m_timer.end(); }

double QuickDialTimer::length() const { return m_timer.length(); }

void QuickDialTimer::start(double minutes) { m_timer.start(minutes); }

void QuickDialTimer::cancel() { m_timer.cancel(); }
