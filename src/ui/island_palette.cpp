#include "ui/island_palette.h"

namespace {

QColor hex(quint32 rgb, double opacity = 1.0)
{
    QColor c((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    c.setAlphaF(float(opacity));
    return c;
}

constexpr quint32 snow = 0xFDFDFC;
constexpr quint32 ink = 0x090A0A;
constexpr quint32 graphite = 0x2A2C2C;
constexpr quint32 mist = 0xD9DAD8;
constexpr quint32 brisko = 0xD63C7A;
constexpr quint32 briskoDeep = 0xC9326F;

} // namespace

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

bool IslandPalette::operator==(const IslandPalette& o) const
{
    return background == o.background && card == o.card && cardHover == o.cardHover && cardWarm == o.cardWarm
        && primaryText == o.primaryText && secondaryText == o.secondaryText && tertiaryText == o.tertiaryText
        && accent == o.accent && accentText == o.accentText && onAccent == o.onAccent && warm == o.warm
        && warmFill == o.warmFill && onWarm == o.onWarm && separator == o.separator && field == o.field
        && danger == o.danger && dot == o.dot && scheme == o.scheme;
}

const IslandPalette& IslandPalette::notch()
{
    static const IslandPalette p{
        hex(0x000000), hex(graphite, 0.55), hex(graphite, 0.85), hex(graphite, 0.55),
        hex(snow), hex(mist), hex(mist, 0.7),
        hex(brisko), hex(brisko), hex(snow),
        hex(brisko), hex(brisko), hex(snow),
        hex(snow, 0.1), hex(0x000000, 0.35), hex(brisko), hex(brisko), Scheme::dark};
    return p;
}

const IslandPalette& IslandPalette::light()
{
    static const IslandPalette p{
        hex(snow), hex(0xF0F0EE), hex(mist), hex(0xF0F0EE),
        hex(ink), hex(0x6B6E6D), hex(0x6B6E6D, 0.8),
        hex(brisko), hex(briskoDeep), hex(snow),
        hex(briskoDeep), hex(brisko), hex(snow),
        hex(ink, 0.1), hex(snow, 0.75), hex(brisko), hex(brisko), Scheme::light};
    return p;
}

const IslandPalette& IslandPalette::dark()
{
    static const IslandPalette p{
        hex(ink), hex(graphite), hex(0x37393A), hex(graphite),
        hex(snow), hex(mist), hex(mist, 0.7),
        hex(brisko), hex(brisko), hex(snow),
        hex(brisko), hex(brisko), hex(snow),
        hex(snow, 0.1), hex(ink, 0.45), hex(brisko), hex(brisko), Scheme::dark};
    return p;
}

IslandPalette IslandPalette::glass(bool dark, const QColor& systemAccent)
{
    IslandPalette p = dark ? IslandPalette::dark() : IslandPalette::light();
    const QColor clear(0, 0, 0, 0);
    const quint32 contrast = dark ? 0xFFFFFF : 0x000000;
    p.background = clear;
    p.card = clear;
    p.cardWarm = clear;
    p.cardHover = hex(contrast, 0.14);
    p.field = dark ? hex(0x000000, 0.28) : hex(0xFFFFFF, 0.45);
    p.accent = systemAccent;
    p.accentText = systemAccent;
    p.onAccent = hex(0xFFFFFF);
    p.warm = hex(brisko);
    p.warmFill = hex(contrast, 0.14);
    p.onWarm = p.primaryText;
    p.secondaryText = dark ? hex(0xFFFFFF, 0.75) : hex(0x000000, 0.65);
    return p;
}
