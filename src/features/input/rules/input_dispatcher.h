#pragma once

#include "kit/export.h"

#include "features/input/rules/input_debounce.h"
#include "features/input/rules/smooth_scroll.h"
#include "kit/input_rules.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Linux input event codes the input tweaks read and send (the kernel's
/// KEY_* and BTN_* numbers).
namespace EvdevKey {
inline constexpr int escape = 1;
inline constexpr int minus = 12;
inline constexpr int equal = 13;
inline constexpr int q = 16;
inline constexpr int w = 17;
inline constexpr int a = 30;
inline constexpr int d = 32;
inline constexpr int v = 47;
inline constexpr int leftCtrl = 29;
inline constexpr int leftShift = 42;
inline constexpr int rightShift = 54;
inline constexpr int leftAlt = 56;
inline constexpr int f11 = 87;
inline constexpr int rightCtrl = 97;
inline constexpr int rightAlt = 100;
inline constexpr int up = 103;
inline constexpr int left = 105;
inline constexpr int right = 106;
inline constexpr int down = 108;
inline constexpr int leftMeta = 125;
inline constexpr int rightMeta = 126;
inline constexpr int buttonLeft = 0x110;
inline constexpr int buttonRight = 0x111;
inline constexpr int buttonSide = 0x113;
inline constexpr int buttonExtra = 0x114;
inline constexpr int buttonForward = 0x115;
inline constexpr int buttonBack = 0x116;
} // namespace EvdevKey

/// Held modifiers as bits (the values of the stored shortcuts).
namespace TapModifier {
inline constexpr quint32 command = 0x100; // Super
inline constexpr quint32 shift = 0x200;
inline constexpr quint32 option = 0x800; // Alt
inline constexpr quint32 control = 0x1000;
} // namespace TapModifier

/// One event of a grabbed device, as the tap hands it over: a key or button
/// change, or one frame of wheel movement.
struct TapEvent {
    enum class Kind { key, wheel };
    Kind kind = Kind::key;
    /// Key or button code (EvdevKey).
    int code = 0;
    /// 0 release, 1 press, 2 automatic repeat.
    int value = 0;
    /// Wheel steps (detents, positive up and right) and the same in
    /// 120ths of a step, as high-resolution wheels report them.
    int vertical = 0;
    int horizontal = 0;
    int verticalHiRes = 0;
    int horizontalHiRes = 0;
    /// Seconds of a monotonic clock.
    double time = 0;

    bool isPress() const { return kind == Kind::key && value == 1; }
    friend bool operator==(const TapEvent&, const TapEvent&) = default;
};

/// One key change the tap sends out itself.
struct TapKey {
    int code = 0;
    bool down = false;
    friend bool operator==(const TapKey&, const TapKey&) = default;
};

/// The first press of Strg+Q or Strg+W waits for a second one. Times are
/// seconds of a monotonic clock. Plain value.
class QuitGuard {
public:
    enum class Verdict { pass, drop, ask };
    /// How long the second press may take.
    static constexpr double window = 1.5;

    /// A press of a protected shortcut in `app`: pass (the confirmation),
    /// drop (a held key repeating), or ask (a first press: drop it and show
    /// the toast). A held key never confirms.
    Verdict press(int code, const QString& app, bool repeat, double now);
    void clear() { m_pending.reset(); }
    bool isWaiting() const { return m_pending.has_value(); }

    /// "Zum Bestätigen nochmals Strg+Q drücken" for Q, the same with W.
    static QString toastText(int code);

private:
    struct Pending {
        int code;
        QString app;
        double time;
    };
    std::optional<Pending> m_pending;
};

/// The input tweaks over the events of the grabbed devices, in a fixed order:
/// the program's own events, prompts and the cleaning lock first, then
/// excluded applications, right Ctrl, the wheel, the extra buttons, the
/// click and key filters, the quit guard and plain paste. Plain value; the
/// tap's thread owns it.
class InputDispatcher {
public:
    /// What the tap's owner knows at the moment of an event.
    struct Context {
        InputRules rules;
        bool mouse = false;          // the mouse module is on
        bool finder = false;         // the paste module is on
        bool quitProtection = false; // the quit guard's module is on
        QString app;                 // the focused application
        bool secure = false;         // a password prompt has the focus
    };

    struct Outcome {
        /// The event goes on (possibly rewritten) or is dropped.
        bool pass = true;
        TapEvent event;
        /// Keys sent out before the event (when it passes) or instead of it.
        QList<TapKey> keys;
        /// The action performed (its keys are in `keys`).
        ExtraMouseAction action = ExtraMouseAction::none;
        bool plainPaste = false;
        /// A toast to show (the quit guard's).
        QString toast;
        /// The wheel's distance went to the glide: its frames must run.
        bool smoothScroll = false;
    };

    Outcome handle(const TapEvent& event, const Context& context);
    /// One frame of the smooth glide (SmoothScroll::framesPerSecond times a
    /// second while it runs): the wheel movement to send, or nothing when
    /// the glide is over or ended (its switch or the mouse module off, a
    /// prompt, another app).
    std::optional<SmoothScroll::Step> scrollFrame(const Context& context);
    bool gliding() const { return m_smooth.running(); }
    /// Right Ctrl's modifiers let go and the quit guard's wait forgotten (the
    /// focus moved, the tap stops): the keys to send so that nothing stays
    /// held. With `devices` also the keys the devices hold (they are gone).
    QList<TapKey> reset(bool devices = false);

    /// The modifiers held now, as TapModifier bits (right Ctrl's included).
    quint32 modifiers() const;
    bool superHeld() const { return m_superHeld; }

    /// The keys of one press and release of `key` with the modifiers
    /// (TapModifier bits) held around it; modifiers already held are left as
    /// they are.
    QList<TapKey> chord(quint32 modifiers, int key) const;

    /// The desktop's own keys for an action: Super (the overview), Super+A
    /// (the applications), Super+D (the desktop), Strg+Alt+→/← (the next or
    /// previous workspace).
    QList<TapKey> actionKeys(ExtraMouseAction action) const;

private:
    /// While right Ctrl stands for Super, its own events are taken: the
    /// release lets Super's keys go (and taps Escape when nothing was
    /// pressed with it). True when the event was one of them.
    bool followHeldRightCtrl(Outcome& out);
    /// True when the event is the repeat or release of a dropped press.
    bool dropRestOfTakenPress(Outcome& out);
    /// A right Ctrl press that starts Super (true), or a press that uses it.
    bool takeRightCtrlAsSuper(Outcome& out, const Context& context);
    /// A press or repeat: the extra buttons, the click filter, then keyPress.
    Outcome press(const TapEvent& event, const Context& context, quint32 mods);
    /// A key's press or repeat: the key filter, the quit guard, plain paste.
    Outcome keyPress(const TapEvent& event, const Context& context, quint32 mods);
    Outcome guardQuit(const TapEvent& event, const QString& app, bool repeat);
    Outcome pastePlain(const TapEvent& event, bool repeat);
    void track(const TapEvent& event);
    void wheel(Outcome& out, const Context& context, quint32 mods);
    void button(Outcome& out, const InputRules& rules);
    Outcome drop(const TapEvent& event);

    QList<int> m_heldModifiers;
    QList<int> m_dropRelease;
    bool m_superHeld = false;
    bool m_superUsed = false;
    double m_lineRestV = 0;
    double m_lineRestH = 0;
    InputDebounce m_keys;
    InputDebounce m_clicks;
    QuitGuard m_quit;
    SmoothScroll m_smooth;
};

QUELLIX_EXPORT_END
