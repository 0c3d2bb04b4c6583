#include "features/input/rules/input_dispatcher.h"

#include <cmath>

namespace {

constexpr double bounceGap = 0.04;
constexpr quint32 superBits = TapModifier::control | TapModifier::option | TapModifier::command;

quint32 modifierBit(int code)
{
    switch (code) {
    case EvdevKey::leftCtrl: case EvdevKey::rightCtrl: return TapModifier::control;
    case EvdevKey::leftShift: case EvdevKey::rightShift: return TapModifier::shift;
    case EvdevKey::leftAlt: case EvdevKey::rightAlt: return TapModifier::option;
    case EvdevKey::leftMeta: case EvdevKey::rightMeta: return TapModifier::command;
    default: return 0;
    }
}

/// The modifier keys sent for Shortcut bits, in pressing order.
constexpr std::pair<quint32, int> modifierKeys[] = {{TapModifier::control, EvdevKey::leftCtrl},
                                                    {TapModifier::option, EvdevKey::leftAlt},
                                                    {TapModifier::shift, EvdevKey::leftShift},
                                                    {TapModifier::command, EvdevKey::leftMeta}};

QList<TapKey> superKeys(bool down)
{
    if (down)
        return {{EvdevKey::leftCtrl, true}, {EvdevKey::leftAlt, true}, {EvdevKey::leftMeta, true}};
    return {{EvdevKey::leftMeta, false}, {EvdevKey::leftAlt, false}, {EvdevKey::leftCtrl, false}};
}

/// The event going on as it came.
InputDispatcher::Outcome passing(const TapEvent& event)
{
    InputDispatcher::Outcome out;
    out.event = event;
    return out;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

QuitGuard::Verdict QuitGuard::press(int code, const QString& app, bool repeat, double now)
{
    const bool confirms = m_pending && m_pending->code == code && m_pending->app == app
                          && now >= m_pending->time && now - m_pending->time < window;
    if (repeat)
        return Verdict::drop;
    if (confirms) {
        m_pending.reset();
        return Verdict::pass;
    }
    m_pending = Pending{code, app, now};
    return Verdict::ask;
}

QString QuitGuard::toastText(int code)
{
    return code == EvdevKey::w ? QStringLiteral("Zum Bestätigen nochmals Strg+W drücken")
                               : QStringLiteral("Zum Bestätigen nochmals Strg+Q drücken");
}

quint32 InputDispatcher::modifiers() const
{
    quint32 bits = m_superHeld ? superBits : 0;
    for (int code : m_heldModifiers)
        bits |= modifierBit(code);
    return bits;
}

QList<TapKey> InputDispatcher::chord(quint32 modifiers, int key) const
{
    const quint32 held = this->modifiers();
    QList<TapKey> keys;
    for (const auto& [bit, code] : modifierKeys) {
        if ((modifiers & bit) && !(held & bit))
            keys.append({code, true});
    }
    keys.append({key, true});
    keys.append({key, false});
    for (auto it = std::rbegin(modifierKeys); it != std::rend(modifierKeys); ++it) {
        if ((modifiers & it->first) && !(held & it->first))
            keys.append({it->second, false});
    }
    return keys;
}

void InputDispatcher::track(const TapEvent& event)
{
    if (event.kind != TapEvent::Kind::key || !modifierBit(event.code) || event.code == EvdevKey::rightCtrl)
        return;
    if (event.value == 0)
        m_heldModifiers.removeAll(event.code);
    else if (!m_heldModifiers.contains(event.code))
        m_heldModifiers.append(event.code);
}

InputDispatcher::Outcome InputDispatcher::drop(const TapEvent& event)
{
    Outcome out = passing(event);
    out.pass = false;
    if (event.isPress() && !m_dropRelease.contains(event.code))
        m_dropRelease.append(event.code);
    return out;
}

QList<TapKey> InputDispatcher::reset(bool devices)
{
    QList<TapKey> keys;
    if (m_superHeld)
        keys = superKeys(false);
    m_superHeld = false;
    m_superUsed = false;
    m_quit.clear();
    m_smooth.stop();
    if (devices) {
        m_heldModifiers.clear();
        m_dropRelease.clear();
        m_lineRestV = m_lineRestH = 0;
    }
    return keys;
}

InputDispatcher::Outcome InputDispatcher::handle(const TapEvent& event, const Context& context)
{
    Outcome out = passing(event);
    // Right Ctrl is followed before anything may pass the event on: a release
    // that slipped past would leave its three modifiers held for good.
    if (followHeldRightCtrl(out))
        return out;
    track(event);
    if (dropRestOfTakenPress(out))
        return out;
    if (context.secure || context.rules.excludedApps.contains(context.app))
        return out;
    if (takeRightCtrlAsSuper(out, context))
        return out;
    const quint32 mods = modifiers();

    if (event.kind == TapEvent::Kind::wheel) {
        if (context.mouse)
            wheel(out, context, mods);
        return out;
    }
    if (event.value == 0)
        return out;
    return press(event, context, mods);
}

bool InputDispatcher::followHeldRightCtrl(Outcome& out)
{
    const TapEvent& event = out.event;
    if (event.kind != TapEvent::Kind::key || event.code != EvdevKey::rightCtrl || !m_superHeld)
        return false;
    out.pass = false;
    if (event.value == 0) {
        out.keys = superKeys(false);
        if (!m_superUsed)
            out.keys << TapKey{EvdevKey::escape, true} << TapKey{EvdevKey::escape, false};
        m_superHeld = false;
    }
    return true;
}

bool InputDispatcher::dropRestOfTakenPress(Outcome& out)
{
    // The rest of a press that was taken away goes with it.
    const TapEvent& event = out.event;
    if (event.kind != TapEvent::Kind::key || event.value == 1 || !m_dropRelease.contains(event.code))
        return false;
    if (event.value == 0)
        m_dropRelease.removeAll(event.code);
    out.pass = false;
    return true;
}

bool InputDispatcher::takeRightCtrlAsSuper(Outcome& out, const Context& context)
{
    const TapEvent& event = out.event;
    if (!context.mouse || !context.rules.rightControlSuperKey || event.kind != TapEvent::Kind::key)
        return false;
    if (event.code == EvdevKey::rightCtrl && event.value == 1) {
        m_superHeld = true;
        m_superUsed = false;
        out.pass = false;
        out.keys = superKeys(true);
        return true;
    }
    if (m_superHeld && event.value == 1)
        m_superUsed = true;
    return false;
}

InputDispatcher::Outcome InputDispatcher::press(const TapEvent& event, const Context& context, quint32 mods)
{
    const InputRules& rules = context.rules;
    if (context.mouse && event.code >= EvdevKey::buttonSide && event.code <= EvdevKey::buttonBack) {
        Outcome out = passing(event);
        button(out, rules);
        if (!out.pass)
            m_dropRelease.append(event.code);
        return out;
    }
    if (event.code == EvdevKey::buttonLeft || event.code == EvdevKey::buttonRight) {
        if (context.mouse && rules.debounceClicks && !m_clicks.accept(event.code, event.time, false, bounceGap))
            return drop(event);
        return passing(event);
    }
    if (event.code >= EvdevKey::buttonLeft || modifierBit(event.code))
        return passing(event);
    return keyPress(event, context, mods);
}

InputDispatcher::Outcome InputDispatcher::keyPress(const TapEvent& event, const Context& context, quint32 mods)
{
    const InputRules& rules = context.rules;
    const bool repeat = event.value == 2;
    if (context.mouse && rules.debounceKeys && mods == 0
        && !m_keys.accept(event.code, event.time, repeat, bounceGap))
        return drop(event);

    if (context.quitProtection && mods == TapModifier::control
        && ((event.code == EvdevKey::q && rules.protectQuit) || (event.code == EvdevKey::w && rules.protectClose)))
        return guardQuit(event, context.app, repeat);
    if (context.finder && rules.plainPaste && event.code == EvdevKey::v
        && mods == (TapModifier::control | TapModifier::option | TapModifier::shift))
        return pastePlain(event, repeat);
    return passing(event);
}

InputDispatcher::Outcome InputDispatcher::guardQuit(const TapEvent& event, const QString& app, bool repeat)
{
    const QuitGuard::Verdict verdict = m_quit.press(event.code, app, repeat, event.time);
    if (verdict == QuitGuard::Verdict::pass)
        return passing(event);
    Outcome out = drop(event);
    if (verdict == QuitGuard::Verdict::ask)
        out.toast = QuitGuard::toastText(event.code);
    return out;
}

InputDispatcher::Outcome InputDispatcher::pastePlain(const TapEvent& event, bool repeat)
{
    Outcome out = drop(event);
    out.plainPaste = !repeat;
    // The paste is Strg+V alone: the other modifiers go up now (their
    // later releases are harmless).
    for (const int held : QList<int>(m_heldModifiers)) {
        if (modifierBit(held) != TapModifier::control) {
            out.keys.append({held, false});
            m_heldModifiers.removeAll(held);
        }
    }
    return out;
}

void InputDispatcher::wheel(Outcome& out, const Context& context, quint32 mods)
{
    const InputRules& rules = context.rules;
    const TapEvent& in = out.event;
    double v = in.verticalHiRes ? in.verticalHiRes / 120.0 : in.vertical;
    double h = in.horizontalHiRes ? in.horizontalHiRes / 120.0 : in.horizontal;
    if (rules.linearScroll) {
        // Every step of the wheel the same distance; the parts of a step a
        // high-resolution wheel reports between steps are left out.
        v = sign(in.vertical);
        h = sign(in.horizontal);
    }
    const WheelDelta d = rules.scroll(v, h, (mods & TapModifier::shift) != 0);
    if (rules.smoothScroll) {
        // The glide sends the distance; a tilt never fires while it is on.
        out.pass = false;
        out.smoothScroll = true;
        m_smooth.add(d.vertical * 120, d.horizontal * 120, context.app);
        return;
    }
    const int tilt = TiltWheel::direction(d.vertical, d.horizontal, false);
    const ExtraMouseAction action = tilt > 0 ? rules.tiltRight : tilt < 0 ? rules.tiltLeft : ExtraMouseAction::none;
    if (action != ExtraMouseAction::none) {
        out.pass = false;
        out.action = action;
        out.keys = actionKeys(action);
        return;
    }
    // Wheels without high resolution count whole steps: the parts of a step
    // add up until they make one.
    m_lineRestV += d.vertical;
    m_lineRestH += d.horizontal;
    const double lineV = std::trunc(m_lineRestV);
    const double lineH = std::trunc(m_lineRestH);
    m_lineRestV -= lineV;
    m_lineRestH -= lineH;
    out.event.vertical = int(lineV);
    out.event.horizontal = int(lineH);
    out.event.verticalHiRes = int(std::lround(d.vertical * 120));
    out.event.horizontalHiRes = int(std::lround(d.horizontal * 120));
    if (out.event.verticalHiRes == 0 && out.event.horizontalHiRes == 0 && lineV == 0 && lineH == 0)
        out.pass = false;
}

void InputDispatcher::button(Outcome& out, const InputRules& rules)
{
    const int code = out.event.code;
    if (rules.sideButtonsNavigate && (code == EvdevKey::buttonSide || code == EvdevKey::buttonExtra)) {
        out.pass = false;
        out.keys = chord(TapModifier::option, code == EvdevKey::buttonSide ? EvdevKey::left : EvdevKey::right);
        return;
    }
    const ExtraMouseAction action = code == EvdevKey::buttonForward ? rules.extraButton5
                                    : code == EvdevKey::buttonBack  ? rules.extraButton6
                                                                    : ExtraMouseAction::none;
    if (action != ExtraMouseAction::none) {
        out.pass = false;
        out.action = action;
        out.keys = actionKeys(action);
    }
}

std::optional<SmoothScroll::Step> InputDispatcher::scrollFrame(const Context& context)
{
    const bool allowed = context.mouse && context.rules.smoothScroll && !context.secure
        && !context.rules.excludedApps.contains(context.app);
    return m_smooth.frame(allowed, context.app);
}

QList<TapKey> InputDispatcher::actionKeys(ExtraMouseAction action) const
{
    switch (action) {
    case ExtraMouseAction::missionControl: {
        if (modifiers() & TapModifier::command)
            return {};
        return {{EvdevKey::leftMeta, true}, {EvdevKey::leftMeta, false}};
    }
    case ExtraMouseAction::applicationWindows: return chord(TapModifier::command, EvdevKey::a);
    case ExtraMouseAction::showDesktop: return chord(TapModifier::command, EvdevKey::d);
    case ExtraMouseAction::nextSpace: return chord(TapModifier::control | TapModifier::option, EvdevKey::right);
    case ExtraMouseAction::previousSpace: return chord(TapModifier::control | TapModifier::option, EvdevKey::left);
    case ExtraMouseAction::none: break;
    }
    return {};
}
