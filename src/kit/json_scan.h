#pragma once

// Plain C++ only: the hook client's executable compiles this header without
// Qt and links the C library alone.

#include "kit/text_bytes.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

QUELLIX_EXPORT_BEGIN

/// The one place that knows which JSON text Qt's reader (QJsonDocument::
/// fromJson) takes: its grammar, its escapes, its UTF-8, its numbers and its
/// nesting limit. A Cursor walks a text forward and tells where each value,
/// key and string stands, in bytes from the start of the text; it builds
/// nothing and allocates nothing. What a reader makes of the values is the
/// reader's own business: each one decodes only what it asks for. A plain
/// value over borrowed bytes; any thread.
namespace JsonScan {

/// Qt's reader refuses documents nested deeper than this.
inline constexpr int nestingLimit = 1024;

/// A value's place in the text: [begin, end) in bytes from its start.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

/// A string as it stands in the text.
struct String {
    /// With its quotes.
    Span span;
    /// Between its quotes, as written.
    std::string_view inner;
    /// Whether it holds a backslash escape: only then does its text differ
    /// from the bytes between the quotes (but for a byte order mark at the
    /// start, see decode()).
    bool escaped = false;
};

/// A number as it stands in the text, with what Qt makes of it.
struct Number {
    Span span;
    /// Written as a whole number that fits 64 bits: Qt keeps it as such.
    bool integral = false;
    std::int64_t integer = 0;
    /// Any other number: Qt's double.
    double real = 0;
};

/// Qt's white space: no other byte counts as such.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The four hex digits at p as a UTF-16 code unit; -1 when they are not.
inline long unitAt(const char* p)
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

/// The first byte at or after p that a string reader must look at: a quote,
/// a backslash or a byte of a multi-byte character; end when there is none.
/// The agents' logs are mostly tool output inside strings, which this passes
/// at the speed of a memory search.
inline const char* nextSpecial(const char* p, const char* end)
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

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

/// Hands a string's text to `sink` the way Qt's reader decodes it:
/// `sink.raw(first, last)` for each run of UTF-8 as written and
/// `sink.escape(letter, unit)` for each backslash escape, with the letter
/// after the backslash and the UTF-16 code unit Qt makes of it. An unknown
/// escape stands for its own character, a byte from 0x80 up for the code
/// point of that value. A string without escapes loses a byte order mark at
/// its start, as Qt's reader drops it there. `s` must come from a Cursor.
template <typename Sink>
void decode(const String& s, Sink& sink)
{
    const char* p = s.inner.data();
    const char* end = p + s.inner.size();
    if (!s.escaped) {
        if (s.inner.starts_with(byteOrderMark))
            p += byteOrderMark.size();
        sink.raw(p, end);
        return;
    }
    while (p != end) {
        const char* run = p;
        while (p != end && *p != '\\')
            ++p;
        if (p != run)
            sink.raw(run, p);
        if (p == end)
            return;
        const char letter = p[1];
        char16_t unit = 0;
        switch (letter) {
        case 'b':
            unit = '\b';
            break;
        case 'f':
            unit = '\f';
            break;
        case 'n':
            unit = '\n';
            break;
        case 'r':
            unit = '\r';
            break;
        case 't':
            unit = '\t';
            break;
        case 'u':
            unit = char16_t(unitAt(p + 2));
            p += 4;
            break;
        default:
            unit = char16_t(static_cast<unsigned char>(letter));
        }
        p += 2;
        sink.escape(letter, unit);
    }
}

/// A decode() sink that appends the text as UTF-8: a high and a low
/// surrogate escaped one after the other make one character, a lone half
/// keeps its own three bytes. Call finish() after decode().
class Utf8Text {
public:
    explicit Utf8Text(std::string& out)
        : m_out(out)
    {
    }

    void raw(const char* first, const char* last)
    {
        flush();
        m_out.append(first, last);
    }

    void escape(char, char16_t unit)
    {
        if (m_high != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
            TextBytes::appendCodePoint(m_out, 0x10000 + ((unsigned(m_high) - 0xD800) << 10) + (unsigned(unit) - 0xDC00));
            m_high = 0;
            return;
        }
        flush();
        if (unit >= 0xD800 && unit <= 0xDBFF)
            m_high = unit;
        else
            add(unit);
    }

    void finish() { flush(); }

    /// Whether a surrogate half stood alone.
    bool lone() const { return m_lone; }

private:
    void flush()
    {
        if (m_high != 0)
            add(m_high);
        m_high = 0;
    }
    void add(char16_t unit)
    {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            m_lone = true;
        TextBytes::appendCodePoint(m_out, unit);
    }

    std::string& m_out;
    char16_t m_high = 0;
    bool m_lone = false;
};

/// Walks one JSON text forward. Every step checks what Qt's reader checks
/// there; once anything was malformed ok() stays false and every later step
/// fails too. Steps that read a value expect white space passed already
/// (space(), or take() and at(), which pass it themselves).
class Cursor {
public:
    explicit Cursor(std::string_view text)
        : m_begin(text.data())
        , m_p(text.data())
        , m_end(text.data() + text.size())
    {
        // Qt's reader passes over a byte order mark at the start (when
        // anything follows it).
        if (text.size() > byteOrderMark.size() && text.starts_with(byteOrderMark))
            m_p += byteOrderMark.size();
    }

    bool ok() const { return m_ok; }

    /// Bytes from the start of the text to the cursor.
    std::size_t offset() const { return std::size_t(m_p - m_begin); }

    /// Containers open around the cursor.
    int depth() const { return m_depth; }

    bool atEnd() const { return m_p == m_end; }

    /// The byte at the cursor; '\0' at the end (as a NUL byte in the text
    /// reads, which no value starts with).
    char peek() const { return m_p == m_end ? '\0' : *m_p; }

    void space()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

    /// Whether the next byte after white space is c (and nothing failed).
    bool at(char c)
    {
        space();
        return m_ok && m_p != m_end && *m_p == c;
    }

    /// Passes c after white space; false, and nothing passed, when c is not next.
    bool take(char c)
    {
        if (!at(c))
            return false;
        ++m_p;
        return true;
    }

    /// Marks the text malformed; always false.
    bool fail()
    {
        m_ok = false;
        return false;
    }

    /// True when only white space is left and nothing was malformed.
    bool finished()
    {
        space();
        return m_ok && m_p == m_end;
    }

    /// The string at the cursor.
    bool string(String* out = nullptr)
    {
        if (!m_ok || m_p == m_end || *m_p != '"')
            return fail();
        const char* open = m_p++;
        bool escaped = false;
        for (;;) {
            const char* s = nextSpecial(m_p, m_end);
            if (s == m_end)
                return fail();
            if (*s == '"') {
                m_p = s + 1;
                if (out)
                    *out = {{offsetOf(open), offset()}, std::string_view(open + 1, std::size_t(s - open - 1)), escaped};
                return true;
            }
            if (*s != '\\') {
                const std::size_t n = TextBytes::sequence(reinterpret_cast<const unsigned char*>(s), reinterpret_cast<const unsigned char*>(m_end));
                if (n == 0)
                    return fail();
                m_p = s + n;
                continue;
            }
            escaped = true;
            if (m_end - s < 2)
                return fail();
            if (s[1] == 'u') {
                if (m_end - s < 6 || unitAt(s + 2) < 0)
                    return fail();
                m_p = s + 6;
            } else {
                // Qt keeps an unknown escape's character, and takes a
                // byte from 0x80 up alone: what follows it must still be
                // well-formed UTF-8 on its own.
                m_p = s + 2;
            }
        }
    }

    /// The characters of a number at the cursor, as far as Qt's grammar
    /// takes them, looser than JSON's ("1." and ".5" count); nothing about
    /// whether Qt takes the number. `plain`: digits alone after an optional
    /// minus. May be empty.
    Span numeral(bool* plain = nullptr)
    {
        const char* start = m_p;
        bool digitsOnly = true;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (m_p != m_end && *m_p == '0') {
            ++m_p;
        } else {
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p != m_end && *m_p == '.') {
            digitsOnly = false;
            ++m_p;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            digitsOnly = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '-' || *m_p == '+'))
                ++m_p;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (plain)
            *plain = digitsOnly && m_p - start > (start != m_end && *start == '-' ? 1 : 0);
        return {offsetOf(start), offset()};
    }

    /// The number at the cursor, taken as Qt takes it.
    bool number(Number* out = nullptr)
    {
        if (!m_ok)
            return false;
        bool plain = false;
        const Span span = numeral(&plain);
        const char* first = m_begin + span.begin;
        Number n;
        n.span = span;
        if (plain) {
            const auto [end, error] = std::from_chars(first, m_p, n.integer);
            n.integral = error == std::errc() && end == m_p;
        }
        if (!n.integral) {
            const auto [end, error] = std::from_chars(first, m_p, n.real);
            // Past the range either way (from_chars says so for an
            // underflow to zero too) Qt refuses the number.
            if (error != std::errc() || end != m_p || !std::isfinite(n.real))
                return fail();
        }
        if (out)
            *out = n;
        return true;
    }

    /// true, false or null at the cursor.
    bool literal()
    {
        if (!m_ok || m_p == m_end)
            return fail();
        const std::string_view word = *m_p == 't' ? "true" : *m_p == 'f' ? "false" : "null";
        if (std::size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return fail();
        m_p += word.size();
        return true;
    }

    /// Opens the container at the cursor (after white space).
    bool enter(char open)
    {
        if (!take(open))
            return fail();
        if (++m_depth > nestingLimit)
            return fail();
        return true;
    }

    /// Closes the container the cursor is in.
    bool leave(char close)
    {
        if (!take(close))
            return fail();
        --m_depth;
        return true;
    }

    /// Reads an object member by member: for each, `member(key, *this)` is
    /// called with the cursor at the value, which it must read or skip.
    template <typename F>
    bool object(F&& member)
    {
        return items('{', '}', [&] {
            String key;
            if (!string(&key) || !take(':'))
                return false;
            space();
            return member(static_cast<const String&>(key), *this);
        });
    }

    /// Reads an array item by item: `item(*this)` with the cursor at each.
    template <typename F>
    bool array(F&& item)
    {
        return items('[', ']', [&] { return item(*this); });
    }

    /// Steps over one value of any kind.
    bool skip()
    {
        space();
        if (!m_ok || m_p == m_end)
            return fail();
        switch (*m_p) {
        case '"':
            return string();
        case '{':
            return object([](const String&, Cursor& value) { return value.skip(); });
        case '[':
            return array([](Cursor& value) { return value.skip(); });
        case 't':
        case 'f':
        case 'n':
            return literal();
        default:
            return number();
        }
    }

private:
    /// A container's items, separated by commas, each read by `step`.
    template <typename F>
    bool items(char open, char close, F&& step)
    {
        if (!enter(open))
            return false;
        if (at(close))
            return leave(close);
        do {
            space();
            if (!step() || !m_ok)
                return fail();
        } while (take(','));
        return leave(close);
    }

    std::size_t offsetOf(const char* p) const { return std::size_t(p - m_begin); }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    int m_depth = 0;
    bool m_ok = true;
};

/// Whether Qt's reader takes the text as a document: one object or array,
/// with only white space around it.
inline bool document(std::string_view text)
{
    Cursor cursor(text);
    if (!cursor.at('{') && !cursor.at('['))
        return false;
    return cursor.skip() && cursor.finished();
}

} // namespace JsonScan

QUELLIX_EXPORT_END
