// The tap hands the dispatcher whatever the devices send: any key, any
// value, any order, wheels of any size, focus changes and prompts between
// them. Whatever comes, the program never leaves a key of its own held once
// the tap stops, and a wheel step never becomes something that is not a
// number.
#include "features/input/rules/input_dispatcher.h"
#include "kit/input_rules.h"

#include <QJsonObject>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

namespace {

constexpr std::array<int, 24> codes{
    EvdevKey::escape,    EvdevKey::q,          EvdevKey::w,          EvdevKey::a,           EvdevKey::d,
    EvdevKey::v,         EvdevKey::leftCtrl,   EvdevKey::leftShift,  EvdevKey::rightShift,  EvdevKey::leftAlt,
    EvdevKey::rightCtrl, EvdevKey::rightAlt,   EvdevKey::leftMeta,   EvdevKey::rightMeta,   EvdevKey::left,
    EvdevKey::right,     EvdevKey::up,         EvdevKey::buttonLeft, EvdevKey::buttonRight, EvdevKey::buttonSide,
    EvdevKey::buttonExtra, EvdevKey::buttonForward, EvdevKey::buttonBack, EvdevKey::f11};

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool more() const { return pos < size; }
    uint8_t next() { return pos < size ? data[pos++] : 0; }
};

InputRules rulesFrom(Bytes& in)
{
    QJsonObject o = InputRules{}.toJson().toObject();
    const uint32_t flags = uint32_t(in.next()) | uint32_t(in.next()) << 8 | uint32_t(in.next()) << 16;
    int bit = 0;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it->isBool())
            *it = bool(flags >> (bit++ % 24) & 1);
        else if (it->isString())
            *it = QLatin1String(RawNames<ExtraMouseAction>::names[in.next() % 6]);
    }
    const double multipliers[] = {0, 0.5, 1, 2.5, 7, NAN, INFINITY, -3};
    o[QStringLiteral("scrollMultiplier")] = multipliers[in.next() % 8];
    return InputRules::fromJson(o).value_or(InputRules{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    InputDispatcher dispatcher;
    InputDispatcher::Context context;
    context.rules = rulesFrom(in);
    context.rules.excludedApps = {QStringLiteral("Excluded")};
    // Keys the dispatcher sent down itself, less those it let up.
    std::map<int, int> own;
    const auto sent = [&](const QList<TapKey>& keys) {
        for (const TapKey& k : keys)
            own[k.code] += k.down ? 1 : -1;
    };
    double now = 100;
    while (in.more()) {
        const uint8_t op = in.next();
        now += in.next() / 100.0;
        const uint8_t c = op >> 3;
        context.mouse = c & 1;
        context.finder = c & 2;
        context.quitProtection = c & 4;
        context.secure = (c & 0x18) == 0x18;
        if ((op & 7) == 7) {
            // The focus moves.
            context.app = (c & 1) ? QStringLiteral("Excluded") : QStringLiteral("Editor");
            sent(dispatcher.reset());
            continue;
        }
        TapEvent e;
        e.time = now;
        if ((op & 7) == 6) {
            e.kind = TapEvent::Kind::wheel;
            e.vertical = int8_t(in.next()) % 8;
            e.horizontal = int8_t(in.next()) % 8;
            e.verticalHiRes = int8_t(in.next()) * 15;
            e.horizontalHiRes = int8_t(in.next()) * 15;
        } else {
            const uint8_t k = in.next();
            e.code = k < 240 ? codes[k % codes.size()] : k;
            e.value = (op & 7) % 3;
        }
        const InputDispatcher::Outcome out = dispatcher.handle(e, context);
        sent(out.keys);
        if (e.kind == TapEvent::Kind::wheel && out.pass
            && (std::abs(out.event.vertical) > 1'000'000 || std::abs(out.event.verticalHiRes) > 100'000'000))
            __builtin_trap();
    }
    // The tap stops: the devices are gone, and so must be every key the
    // program pressed.
    sent(dispatcher.reset(true));
    if (dispatcher.modifiers() != 0 || dispatcher.superHeld() || !dispatcher.reset(true).isEmpty())
        __builtin_trap();
    for (const auto& [code, balance] : own) {
        if (balance > 0)
            __builtin_trap();
    }
    return 0;
}
