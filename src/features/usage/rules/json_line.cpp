#include "features/usage/rules/json_line.h"

#include "kit/text_bytes.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

/// Qt's reader refuses documents nested deeper than this.
constexpr int nestingLimit = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The first byte at or after p that a string reader must look at: a quote,
/// a backslash or a byte of a multi-byte character; end when there is none.
const char* nextSpecial(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash));
        // The sign bit of each byte is set exactly for bytes from 0x80 up.
        const int mask = _mm_movemask_epi8(hits) | _mm_movemask_epi8(chunk);
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c >= 0x80)
            return p;
    }
    return end;
}

/// The four hex digits at p as a UTF-16 code unit; -1 when they are not.
long unitAt(const char* p)
{
    long unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = TextBytes::hexDigit(p[i]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

} // namespace

bool JsonLine::atObject()
{
    space();
    return m_ok && m_p != m_end && *m_p == '{';
}

bool JsonLine::enter(char open)
{
    if (!m_ok)
        return false;
    space();
    if (m_p == m_end || *m_p != open)
        return false;
    ++m_p;
    if (++m_depth > nestingLimit)
        return fail();
    return true;
}

bool JsonLine::finished()
{
    space();
    return m_ok && m_p == m_end;
}

bool JsonLine::string(std::string* out)
{
    if (m_p == m_end || *m_p != '"')
        return fail();
    ++m_p;
    if (out)
        out->clear();
    const char* run = m_p; // plain bytes not yet copied
    for (;;) {
        const char* s = nextSpecial(m_p, m_end);
        if (s == m_end)
            return fail();
        if (*s == '"') {
            if (out)
                out->append(run, s);
            m_p = s + 1;
            return true;
        }
        if (*s != '\\') {
            const size_t n = TextBytes::sequence(reinterpret_cast<const unsigned char*>(s), reinterpret_cast<const unsigned char*>(m_end));
            if (n == 0)
                return fail();
            m_p = s + n;
            continue;
        }
        if (out)
            out->append(run, s);
        if (m_end - s < 2)
            return fail();
        const char e = s[1];
        if (e == 'u') {
            const long unit = m_end - s >= 6 ? unitAt(s + 2) : -1;
            if (unit < 0)
                return fail();
            m_p = s + 6;
            if (unit >= 0xD800 && unit <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                const long low = unitAt(m_p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    if (out)
                        TextBytes::appendCodePoint(*out, unsigned(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                    m_p += 6;
                    run = m_p;
                    continue;
                }
            }
            if (out)
                TextBytes::appendCodePoint(*out, unsigned(unit));
            run = m_p;
            continue;
        }
        if (static_cast<unsigned char>(e) >= 0x80)
            return fail(); // Qt takes the lead byte alone and then finds broken UTF-8
        if (out) {
            switch (e) {
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            default:
                *out += e; // Qt keeps an unknown escape's character
            }
        }
        m_p = run = s + 2;
    }
}

bool JsonLine::number(std::optional<std::int64_t>* out)
{
    // Qt's number grammar, looser than JSON's: "1." and ".5" are numbers.
    const char* start = m_p;
    bool plain = true; // digits only, after an optional minus
    if (m_p != m_end && *m_p == '-')
        ++m_p;
    if (m_p != m_end && *m_p == '0') {
        ++m_p;
    } else {
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    if (m_p != m_end && *m_p == '.') {
        plain = false;
        ++m_p;
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        plain = false;
        ++m_p;
        if (m_p != m_end && (*m_p == '-' || *m_p == '+'))
            ++m_p;
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    if (plain && m_p - start > (*start == '-' ? 1 : 0)) {
        std::int64_t whole = 0;
        const auto [end, error] = std::from_chars(start, m_p, whole);
        if (error == std::errc() && end == m_p) {
            if (out)
                *out = whole;
            return true;
        }
    }
    double d = 0;
    const auto [end, error] = std::from_chars(start, m_p, d);
    // Past the range either way (from_chars says so for an underflow to
    // zero too) Qt refuses the number, and with it the line.
    if (error != std::errc() || end != m_p || !std::isfinite(d))
        return fail();
    if (out) {
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (d >= -limit && d < limit && d == std::trunc(d))
            *out = static_cast<std::int64_t>(d);
        else
            out->reset();
    }
    return true;
}

bool JsonLine::literal(std::string_view word)
{
    if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
        return fail();
    m_p += word.size();
    return true;
}

bool JsonLine::skip()
{
    if (!m_ok)
        return false;
    space();
    if (m_p == m_end)
        return fail();
    switch (*m_p) {
    case '"':
        return string(nullptr);
    case '{':
        return object([](std::string_view, JsonLine& line) { return line.skip(); });
    case '[': {
        if (!enter('['))
            return false;
        if (take(']'))
            return leave();
        do {
            if (!skip())
                return false;
        } while (take(','));
        return take(']') ? leave() : fail();
    }
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    default:
        return number(nullptr);
    }
}

bool JsonLine::text(std::optional<std::string>& out)
{
    space();
    if (m_ok && m_p != m_end && *m_p == '"') {
        std::string s;
        if (!string(&s))
            return false;
        out = std::move(s);
        return true;
    }
    out.reset();
    return skip();
}

bool JsonLine::integer(std::optional<std::int64_t>& out)
{
    space();
    out.reset();
    if (m_ok && m_p != m_end && (*m_p == '-' || *m_p == '.' || isDigit(*m_p)))
        return number(&out);
    return skip();
}
