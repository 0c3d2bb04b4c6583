#include "platform/fake/system_switches_fake.h"

namespace {

QString switchName(SystemSwitches::Switch which)
{
    switch (which) {
    case SystemSwitches::Switch::hiddenFiles:
        return QStringLiteral("hiddenFiles");
    case SystemSwitches::Switch::desktopIcons:
        return QStringLiteral("desktopIcons");
    case SystemSwitches::Switch::doNotDisturb:
        return QStringLiteral("doNotDisturb");
    }
    return {};
}

QString actionName(SystemSwitches::Action action)
{
    switch (action) {
    case SystemSwitches::Action::lock:
        return QStringLiteral("lock");
    case SystemSwitches::Action::suspend:
        return QStringLiteral("suspend");
    case SystemSwitches::Action::displayOff:
        return QStringLiteral("displayOff");
    case SystemSwitches::Action::emptyTrash:
        return QStringLiteral("emptyTrash");
    }
    return {};
}

} // namespace

void FakeSystemSwitches::read(Switch which, Read done)
{
    const bool on = state.value(which);
    const bool ok = failure.isEmpty();
    auto answer = [done = std::move(done), on, ok] {
        if (done)
            done(ok ? std::optional<bool>(on) : std::nullopt);
    };
    if (holdAnswers)
        m_held << answer;
    else
        answer();
}

void FakeSystemSwitches::set(Switch which, bool on, Done done)
{
    calls << QStringLiteral("set %1 %2").arg(switchName(which), on ? QStringLiteral("on") : QStringLiteral("off"));
    const QString result = failure;
    auto answer = [this, which, on, result, done = std::move(done)] {
        if (result.isEmpty())
            state.insert(which, on);
        if (done)
            done(result);
    };
    if (holdAnswers)
        m_held << answer;
    else
        answer();
}

void FakeSystemSwitches::run(Action action, Finished done)
{
    calls << QStringLiteral("run %1").arg(actionName(action));
    const Outcome result{failure, report};
    auto answer = [result, done = std::move(done)] {
        if (done)
            done(result);
    };
    if (holdAnswers)
        m_held << answer;
    else
        answer();
}

void FakeSystemSwitches::releaseAnswers()
{
    const auto held = std::exchange(m_held, {});
    for (const auto& answer : held)
        answer();
}
