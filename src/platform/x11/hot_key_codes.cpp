#include "platform/hot_key_grabber.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <utility>

namespace {

// Stored key codes (the ANSI layout's virtual key codes) against the kernel's
// input key codes; an X server with the evdev rules adds 8 to the latter.
constexpr std::array<std::pair<quint32, quint32>, 99> kKeys{{
    {0, 30},   {1, 31},   {2, 32},   {3, 33},   {4, 35},   {5, 34},   {6, 44},   {7, 45},   {8, 46},
    {9, 47},   {10, 86},  {11, 48},  {12, 16},  {13, 17},  {14, 18},  {15, 19},  {16, 21},  {17, 20},
    {18, 2},   {19, 3},   {20, 4},   {21, 5},   {22, 7},   {23, 6},   {24, 13},  {25, 10},  {26, 8},
    {27, 12},  {28, 9},   {29, 11},  {30, 27},  {31, 24},  {32, 22},  {33, 26},  {34, 23},  {35, 25},
    {36, 28},  {37, 38},  {38, 36},  {39, 40},  {40, 37},  {41, 39},  {42, 43},  {43, 51},  {44, 53},
    {45, 49},  {46, 50},  {47, 52},  {48, 15},  {49, 57},  {50, 41},  {51, 14},  {53, 1},   {64, 187},
    {65, 83},  {67, 55},  {69, 78},  {71, 69},  {75, 98},  {76, 96},  {78, 74},  {79, 188}, {80, 189},
    {81, 117}, {82, 82},  {83, 79},  {84, 80},  {85, 81},  {86, 75},  {87, 76},  {88, 77},  {89, 71},
    {90, 190}, {91, 72},  {92, 73},  {96, 63},  {97, 64},  {98, 65},  {99, 61},  {100, 66}, {101, 67},
    {103, 87}, {105, 183}, {106, 186}, {107, 184}, {109, 68}, {111, 88}, {113, 185}, {114, 110}, {115, 102},
    {116, 104}, {117, 111}, {118, 62}, {119, 107}, {120, 60}, {121, 109}, {122, 59}, {123, 105}, {124, 106},
}};
// Down and up arrows come last so the table above stays in rows of nine.
constexpr std::array<std::pair<quint32, quint32>, 2> kArrows{{{125, 108}, {126, 103}}};

constexpr quint32 kEvdevOffset = 8;

} // namespace

std::optional<quint32> HotKeyGrabber::nativeKeyCode(quint32 keyCode)
{
    for (const auto& [stored, input] : kKeys) {
        if (stored == keyCode)
            return input + kEvdevOffset;
    }
    for (const auto& [stored, input] : kArrows) {
        if (stored == keyCode)
            return input + kEvdevOffset;
    }
    return std::nullopt;
}

std::optional<quint32> HotKeyGrabber::keyCodeForNative(quint32 nativeKeyCode)
{
    if (nativeKeyCode < kEvdevOffset)
        return std::nullopt;
    const quint32 input = nativeKeyCode - kEvdevOffset;
    for (const auto& [stored, in] : kKeys) {
        if (in == input)
            return stored;
    }
    for (const auto& [stored, in] : kArrows) {
        if (in == input)
            return stored;
    }
    return std::nullopt;
}

namespace {

/// The US layout, compiled once (main thread): the names desktops read keys by.
xkb_keymap* usKeymap()
{
    static xkb_keymap* const map = [] {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (!context)
            return static_cast<xkb_keymap*>(nullptr);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_context_unref(context);
        return keymap;
    }();
    return map;
}

std::optional<xkb_keysym_t> usKeysym(quint32 keyCode)
{
    const std::optional<quint32> native = HotKeyGrabber::nativeKeyCode(keyCode);
    xkb_keymap* map = usKeymap();
    if (!native || !map)
        return std::nullopt;
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(map, *native, 0, 0, &syms) < 1)
        return std::nullopt;
    return syms[0];
}

} // namespace

std::optional<QString> HotKeyGrabber::usKeyName(quint32 keyCode)
{
    const std::optional<xkb_keysym_t> sym = usKeysym(keyCode);
    char name[64] = {};
    if (!sym || xkb_keysym_get_name(*sym, name, sizeof name) <= 0)
        return std::nullopt;
    return QString::fromLatin1(name);
}

std::optional<QString> HotKeyGrabber::usKeyText(quint32 keyCode)
{
    const std::optional<xkb_keysym_t> sym = usKeysym(keyCode);
    char buffer[16] = {};
    if (!sym || xkb_keysym_to_utf8(*sym, buffer, sizeof buffer) <= 1)
        return std::nullopt;
    const QString text = QString::fromUtf8(buffer);
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text;
}
