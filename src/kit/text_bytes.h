#pragma once

// Byte-level pieces of text readers: what counts as well-formed UTF-8, hex
// digits, and a code point written back as UTF-8. Inline: the JSON scanner
// (json_scan.h) calls them for every character outside ASCII.

#include "kit/export.h"

#include <cstddef>
#include <string>

QUELLIX_EXPORT_BEGIN

namespace TextBytes {

/// Length of the well-formed UTF-8 sequence at p (lead byte 0x80 or above),
/// 0 when it is not one, as Qt's reader judges: no overlong forms, no
/// surrogates, nothing past U+10FFFF.
inline size_t sequence(const unsigned char* p, const unsigned char* end)
{
    const auto left = size_t(end - p);
    const auto tail = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    const unsigned c = p[0];
    if (c >= 0xC2 && c <= 0xDF)
        return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!tail(1) || !tail(2) || (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!tail(1) || !tail(2) || !tail(3) || (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

/// The value of a hex digit; -1 for any other character.
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// A code point as UTF-8. A lone surrogate half keeps its own three bytes,
/// so that two different ones stay different.
inline void appendCodePoint(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace TextBytes

QUELLIX_EXPORT_END
