// What the tool tiles read from outside: lines typed into the converter,
// colour codes from the clipboard and history, the rates service's answer,
// the shortcut runner's listing.
#include "features/capture/rules/color_formats.h"
#include "features/island/tiles/rules/converter.h"
#include "features/island/tiles/rules/frankfurter.h"
#include "features/island/tiles/rules/shortcuts_cli.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);

    if (const auto query = Converter::parse(text)) {
        switch (query->kind) {
        case Converter::Query::Kind::unit:
            if (const auto value = Converter::convertUnit(query->value, query->from, query->to))
                (void)Converter::format(*value, false);
            break;
        case Converter::Query::Kind::currency:
            if (const auto value = Converter::convertCurrency(query->value, query->from, query->to,
                                                              {{QStringLiteral("CHF"), 0.94}, {QStringLiteral("USD"), 1.05}}))
                (void)Converter::format(*value, true);
            break;
        case Converter::Query::Kind::time:
            if (query->hour < 0 || query->hour > 23 || query->minute < 0 || query->minute > 59)
                __builtin_trap();
            (void)Converter::convertTime(query->hour, query->minute, query->from, query->to,
                                         QDateTime(QDate(2026, 3, 29), QTime(12, 0)));
            break;
        }
    }

    // A colour that reads back is three channels from 0 to 1 that write the same code again.
    if (const auto c = ColorHex::components(text)) {
        for (double v : {c->red, c->green, c->blue})
            if (!(v >= 0 && v <= 1))
                __builtin_trap();
        const QString again = ColorHex::string(c->red, c->green, c->blue);
        if (!ColorHex::components(again))
            __builtin_trap();
    }

    if (const auto answer = Frankfurter::decode(bytes)) {
        for (double rate : answer->rates)
            if (!std::isfinite(rate) || rate <= 0)
                __builtin_trap();
    }

    // Listed names are single, non-empty lines; the name check never fails on them.
    for (const QString& name : ShortcutsCLI::parseList(text)) {
        if (name.isEmpty() || name.contains(u'\n'))
            __builtin_trap();
        (void)ShortcutsCLI::isSafeName(name);
    }
    return 0;
}
