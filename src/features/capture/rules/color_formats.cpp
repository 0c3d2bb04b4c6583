#include "features/capture/rules/color_formats.h"

#include <algorithm>
#include <cmath>

namespace ColorHex {

namespace {

double limited(double c) { return std::isnan(c) ? 0 : std::clamp(c, 0.0, 1.0); }
/// Halves away from zero, as std::lround does.
long byte(double c) { return std::lround(limited(c) * 255); }

} // namespace

QString title(CopyFormat format)
{
    switch (format) {
    case CopyFormat::hex: return QStringLiteral("HEX");
    case CopyFormat::rgb: return QStringLiteral("RGB");
    case CopyFormat::hsl: return QStringLiteral("HSL");
    case CopyFormat::swiftUI: return QStringLiteral("SwiftUI");
    }
    return {};
}

QString string(double red, double green, double blue)
{
    return QString::asprintf("#%02lX%02lX%02lX", byte(red), byte(green), byte(blue));
}

std::optional<Components> components(const QString& hex)
{
    if (hex.size() != 7 || !hex.startsWith(QLatin1Char('#')))
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : hex.mid(1)) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return Components{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

Hsl hsl(double red, double green, double blue)
{
    const double r = limited(red), g = limited(green), b = limited(blue);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    Hsl out;
    out.lightness = (max + min) / 2;
    if (d > 0) {
        out.saturation = d / (1 - std::fabs(2 * out.lightness - 1));
        double h = 0;
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        out.hue = 60 * h;
    }
    return out;
}

QString copyString(const QString& hex, CopyFormat format)
{
    const std::optional<Components> c = components(hex);
    if (!c)
        return hex;
    switch (format) {
    case CopyFormat::hex: return hex;
    case CopyFormat::rgb:
        return QStringLiteral("rgb(%1, %2, %3)").arg(byte(c->red)).arg(byte(c->green)).arg(byte(c->blue));
    case CopyFormat::hsl: {
        const Hsl v = hsl(c->red, c->green, c->blue);
        return QStringLiteral("hsl(%1, %2%, %3%)")
            .arg(std::lround(v.hue))
            .arg(std::lround(v.saturation * 100))
            .arg(std::lround(v.lightness * 100));
    }
    case CopyFormat::swiftUI:
        return QString::asprintf("Color(red: %.3f, green: %.3f, blue: %.3f)", c->red, c->green, c->blue);
    }
    return hex;
}

} // namespace ColorHex
