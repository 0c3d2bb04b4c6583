// The arguments of a desktop intent, which any program on the session bus
// may send: the start of an appointment, the titles and the minutes. A start
// that reads is a valid time; the checks answer without harm.
#include "features/voice/rules/intent_rules.h"

#include "fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QString text = QString::fromUtf8(FuzzInput::bytes(data, size));
    if (const auto start = IntentRules::parseStart(text))
        require(start->isValid());
    (void)IntentRules::checkTitle(text);
    qint64 minutes = 0;
    std::memcpy(&minutes, data, std::min(size, sizeof minutes));
    (void)IntentRules::checkTimerMinutes(minutes);
    (void)IntentRules::checkRemindMinutes(minutes);
    (void)IntentRules::checkEventMinutes(minutes);
    (void)IntentRules::taskDialog(text, minutes);
    return 0;
}
