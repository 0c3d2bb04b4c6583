#include "features/input/input_tools.h"

#include "core/hot_keys.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/input/monotonic_clock.h"
#include "features/input/mouse_acceleration.h"
#include "features/input/plain_paste.h"
#include "features/input/prompt_focus.h"
#include "platform/input_tap.h"
#include "platform/key_intercept.h"
#include "platform/synthetic_keys.h"
#include "platform/window_system.h"

#include <QTimer>

#include <linux/input-event-codes.h>

#include <mutex>

namespace {

// Stored key codes of the keys the key grabs take.
constexpr quint32 storedQ = 12;
constexpr quint32 storedW = 13;
constexpr quint32 storedV = 9;

/// Whether a device tweak is switched on (only these need the tap).
bool wantsDevices(const InputRules& r)
{
    return r.smoothScroll || r.linearScroll || r.rightControlSuperKey || r.invertVertical || r.invertHorizontal
        || r.shiftScrollsSideways || r.scrollMultiplier != 1.0 || r.sideButtonsNavigate || r.debounceKeys
        || r.debounceClicks || r.extraButton5 != ExtraMouseAction::none || r.extraButton6 != ExtraMouseAction::none
        || r.tiltLeft != ExtraMouseAction::none || r.tiltRight != ExtraMouseAction::none;
}

} // namespace

/// What the tap's thread shares with the main thread.
struct InputTools::TapState {
    std::mutex lock;
    InputDispatcher dispatcher;
    InputDispatcher::Context context;
};

InputTools& InputTools::shared()
{
    static auto* instance = new InputTools(Prefs::shared(), KeyIntercept::create(), InputTap::create());
    return *instance;
}

InputTools::InputTools(Prefs& prefs, std::unique_ptr<KeyIntercept> intercept, std::unique_ptr<InputTap> tap)
    : m_prefs(prefs), m_intercept(std::move(intercept)), m_tap(std::move(tap)), m_state(std::make_unique<TapState>())
{
    m_prompt = std::make_unique<PromptFocus>(WindowSystem::shared());
    m_glide = new QTimer(this);
    m_glide->setInterval(1000 / SmoothScroll::framesPerSecond);
    m_glide->setTimerType(Qt::PreciseTimer);
    connect(m_glide, &QTimer::timeout, this, &InputTools::glide);
    m_paste = new PlainPaste([this] { m_intercept->press(Shortcut{storedV, Shortcut::control}); }, this);
    connect(m_intercept.get(), &KeyIntercept::pressed, this, &InputTools::keyPressed);
    if (!m_tap)
        m_message = accessNotice();
    else
        connect(&WindowSystem::shared(), &WindowSystem::activeWindowChanged, this, &InputTools::followFocus);
    if (m_tap)
        connect(m_tap.get(), &InputTap::stalled, this, [this] {
            setMessage(QStringLiteral("Die Eingabeanpassungen wurden angehalten, weil das Programm nicht schnell genug "
                                      "antwortete."));
        }, Qt::QueuedConnection);
}

InputTools::~InputTools()
{
    if (m_tap)
        m_tap->stop();
}

QString InputTools::accessNotice()
{
    return QStringLiteral("Eingabeanpassungen brauchen Zugriff auf die Eingabegeräte.");
}

void InputTools::setMessage(const QString& text)
{
    if (text == m_message)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}

bool InputTools::tapRunning() const
{
    return m_tap && m_tap->running();
}

QList<Shortcut> InputTools::intercepted() const
{
    return m_taken;
}

QString InputTools::focusedApp() const
{
    if (m_focused)
        return m_focused();
    WindowSystem& windows = WindowSystem::shared();
    if (const auto client = windows.client(windows.activeWindow()))
        return client->wmClass;
    return QString();
}

void InputTools::update()
{
    const Prefs& prefs = m_prefs;
    const bool onboarded = prefs.onboarded();
    const auto& modules = prefs.modules();
    const InputRules rules = prefs.inputRules();
    const bool mouse = onboarded && modules.contains(Module::mouse);
    const bool finder = onboarded && modules.contains(Module::finder);
    const bool quit = onboarded && modules.contains(Module::quitProtection);
    MouseAcceleration::setDisabled(mouse && rules.disableMouseAcceleration);

    // The device tweaks need the devices; the quit guard and plain paste
    // share the tap while it runs and use key grabs otherwise.
    const bool devices = mouse && wantsDevices(rules);
    {
        std::lock_guard guard(m_state->lock);
        m_state->context.rules = rules;
        m_state->context.mouse = mouse;
        m_state->context.finder = finder;
        m_state->context.quitProtection = quit;
    }
    if (devices && m_tap && !m_tap->running()) {
        const QString app = focusedApp();
        const bool secure = m_prompt->focused();
        {
            std::lock_guard guard(m_state->lock);
            m_state->context.app = app;
            m_state->context.secure = secure;
        }
        if (m_tap->start([this](const InputTap::Frame& frame) { return filter(frame); }))
            setMessage(QString());
        else
            setMessage(QStringLiteral("Eingabeanpassungen konnten die Eingabegeräte nicht übernehmen."));
    } else if (!devices && tapRunning()) {
        stopTap();
    }

    QList<Shortcut> combinations;
    if (!tapRunning()) {
        if (quit && rules.protectQuit)
            combinations << Shortcut{storedQ, Shortcut::control};
        if (quit && rules.protectClose)
            combinations << Shortcut{storedW, Shortcut::control};
        if (finder && rules.plainPaste)
            combinations << Shortcut{storedV, Shortcut::control | Shortcut::option | Shortcut::shift};
    }
    if (combinations != m_taken) {
        const QList<Shortcut> refused = m_intercept->intercept(combinations);
        m_taken = combinations;
        m_quit.clear();
        setHeldElsewhere(m_intercept->available() ? refused : QList<Shortcut>());
    }
}

void InputTools::setHeldElsewhere(const QList<Shortcut>& combinations)
{
    QStringList names;
    for (const Shortcut& s : combinations)
        names << s.display();
    QString notice;
    if (names.size() == 1)
        notice = names.constFirst() + QStringLiteral(" ist schon von einem anderen Programm belegt und bleibt ihm.");
    else if (!names.isEmpty())
        notice = names.join(QStringLiteral(", "))
            + QStringLiteral(" sind schon von einem anderen Programm belegt und bleiben ihm.");
    if (notice == m_grabNotice)
        return;
    m_grabNotice = notice;
    Q_EMIT messageChanged();
}

void InputTools::stop()
{
    stopTap();
    if (!m_taken.isEmpty())
        m_intercept->intercept({});
    m_taken.clear();
    setHeldElsewhere({});
    m_quit.clear();
    MouseAcceleration::restore();
}

void InputTools::glide()
{
    std::optional<SmoothScroll::Step> step;
    {
        std::lock_guard guard(m_state->lock);
        step = m_state->dispatcher.scrollFrame(m_state->context);
    }
    if (!step || !tapRunning()) {
        m_glide->stop();
        return;
    }
    InputTap::Frame frame;
    if (step->vertical)
        frame.append({EV_REL, REL_WHEEL_HI_RES, step->vertical});
    if (step->horizontal)
        frame.append({EV_REL, REL_HWHEEL_HI_RES, step->horizontal});
    if (step->verticalLines)
        frame.append({EV_REL, REL_WHEEL, step->verticalLines});
    if (step->horizontalLines)
        frame.append({EV_REL, REL_HWHEEL, step->horizontalLines});
    frame.append({EV_SYN, SYN_REPORT, 0});
    m_tap->send(frame);
}

void InputTools::stopTap()
{
    m_glide->stop();
    if (!m_tap)
        return;
    QList<TapKey> keys;
    {
        std::lock_guard guard(m_state->lock);
        keys = m_state->dispatcher.reset(true);
    }
    if (m_tap->running())
        m_tap->send(toFrame(keys));
    m_tap->stop();
}

void InputTools::followFocus()
{
    if (!tapRunning())
        return;
    const QString app = focusedApp();
    const bool secure = m_prompt->focused();
    QList<TapKey> keys;
    {
        std::lock_guard guard(m_state->lock);
        if (app == m_state->context.app && secure == m_state->context.secure)
            return;
        m_state->context.app = app;
        // A password prompt gets every event as the devices send it.
        m_state->context.secure = secure;
        // Right Ctrl's modifiers never follow the user into another window.
        keys = m_state->dispatcher.reset();
    }
    if (!keys.isEmpty())
        m_tap->send(toFrame(keys));
}

InputTap::Frame InputTools::toFrame(const QList<TapKey>& keys)
{
    InputTap::Frame frame;
    for (const TapKey& k : keys) {
        frame.append({EV_KEY, quint16(k.code), k.down ? 1 : 0});
        frame.append({EV_SYN, SYN_REPORT, 0});
    }
    return frame;
}

InputTap::Frame InputTools::filter(const InputTap::Frame& frame)
{
    // Runs on the tap's thread: the dispatcher decides, the main thread
    // does what takes longer (toasts, paste, actions).
    InputTap::Frame out;
    TapEvent wheel;
    wheel.kind = TapEvent::Kind::wheel;
    bool hasWheel = false;
    const double now = monotonicSeconds();
    std::lock_guard guard(m_state->lock);
    for (const InputTap::Raw& raw : frame) {
        if (raw.type == EV_REL && (raw.code == REL_WHEEL || raw.code == REL_HWHEEL || raw.code == REL_WHEEL_HI_RES
                                   || raw.code == REL_HWHEEL_HI_RES)) {
            hasWheel = true;
            switch (raw.code) {
            case REL_WHEEL: wheel.vertical = raw.value; break;
            case REL_HWHEEL: wheel.horizontal = raw.value; break;
            case REL_WHEEL_HI_RES: wheel.verticalHiRes = raw.value; break;
            default: wheel.horizontalHiRes = raw.value; break;
            }
            continue;
        }
        if (raw.type == EV_SYN)
            continue;
        if (raw.type != EV_KEY) {
            out.append(raw);
            continue;
        }
        TapEvent e;
        e.code = raw.code;
        e.value = raw.value;
        e.time = now;
        apply(m_state->dispatcher.handle(e, m_state->context), raw, out);
    }
    if (hasWheel) {
        wheel.time = now;
        const auto r = m_state->dispatcher.handle(wheel, m_state->context);
        apply(r, {}, out);
        if (r.pass) {
            if (r.event.vertical)
                out.append({EV_REL, REL_WHEEL, r.event.vertical});
            if (r.event.horizontal)
                out.append({EV_REL, REL_HWHEEL, r.event.horizontal});
            if (r.event.verticalHiRes)
                out.append({EV_REL, REL_WHEEL_HI_RES, r.event.verticalHiRes});
            if (r.event.horizontalHiRes)
                out.append({EV_REL, REL_HWHEEL_HI_RES, r.event.horizontalHiRes});
        }
    }
    if (!out.isEmpty() && out.last().type != EV_SYN)
        out.append({EV_SYN, SYN_REPORT, 0});
    return out;
}

void InputTools::apply(const InputDispatcher::Outcome& r, const InputTap::Raw& raw, InputTap::Frame& out)
{
    if (!r.keys.isEmpty()) {
        if (!out.isEmpty())
            out.append({EV_SYN, SYN_REPORT, 0});
        out.append(toFrame(r.keys));
    }
    if (r.pass && raw.type == EV_KEY)
        out.append(raw);
    if (r.smoothScroll) {
        QMetaObject::invokeMethod(this, [this] {
            if (!m_glide->isActive())
                m_glide->start();
        }, Qt::QueuedConnection);
    }
    if (r.plainPaste || !r.toast.isEmpty()) {
        const bool paste = r.plainPaste;
        const QString toast = r.toast;
        QMetaObject::invokeMethod(this, [this, paste, toast] {
            if (paste)
                m_paste->perform();
            if (!toast.isEmpty())
                Toasts::show(Toast(QStringLiteral("hand.raised"), toast), 2);
        }, Qt::QueuedConnection);
    }
}

void InputTools::keyPressed(const Shortcut& combination, bool repeat)
{
    const QString app = focusedApp();
    if (m_prefs.inputRules().excludedApps.contains(app) || m_prompt->focused()) {
        m_intercept->press(combination);
        return;
    }
    if (combination.keyCode == storedV) {
        if (!repeat)
            m_paste->perform();
        return;
    }
    const int code = combination.keyCode == storedQ ? EvdevKey::q : EvdevKey::w;
    switch (m_quit.press(code, app, repeat, monotonicSeconds())) {
    case QuitGuard::Verdict::pass: m_intercept->press(combination); break;
    case QuitGuard::Verdict::ask: Toasts::show(Toast(QStringLiteral("hand.raised"), QuitGuard::toastText(code)), 2); break;
    case QuitGuard::Verdict::drop: break;
    }
}

SyntheticKeys& InputTools::keys()
{
    if (!m_keys)
        m_keys = SyntheticKeys::create();
    return *m_keys;
}

void InputTools::postKey(Qt::Key key, Qt::KeyboardModifiers flags) { keys().post(key, flags); }

bool InputTools::canPostKeys() { return keys().available(); }

void InputTools::setKeysForTesting(std::unique_ptr<SyntheticKeys> keys) { m_keys = std::move(keys); }
