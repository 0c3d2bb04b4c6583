#pragma once

#include "kit/export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

QUELLIX_EXPORT_BEGIN

/// A forward-only reader over one line of JSON that decodes only the members
/// it is asked for and steps over everything else without building it: the
/// agents' logs are mostly tool output inside strings, which it passes at
/// the speed of a memory search. It takes and refuses the same lines as Qt's
/// JSON reader (grammar, escapes, UTF-8, nesting depth), so the usage totals
/// stay those of a full parse. A plain value over borrowed bytes; any thread.
class JsonLine final {
public:
    explicit JsonLine(std::string_view text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
        // Qt's reader passes over a byte order mark at the start.
        if (text.starts_with("\xef\xbb\xbf"))
            m_p += 3;
    }

    /// False once anything was malformed; every later call then fails too.
    bool ok() const { return m_ok; }

    /// Whether the next value is an object (after white space).
    bool atObject();

    /// Reads an object member by member: for each, `member(key, *this)` is
    /// called with the decoded key and must read or skip the value. False
    /// when the value is no object or anything in it is malformed.
    template <typename F>
    bool object(F&& member)
    {
        if (!enter('{'))
            return false;
        if (take('}'))
            return leave();
        std::string key;
        do {
            space();
            if (!string(&key) || !take(':'))
                return fail();
            space();
            if (!member(std::string_view(key), *this) || !m_ok)
                return fail();
        } while (take(','));
        return take('}') ? leave() : fail();
    }

    /// Steps over one value of any kind.
    bool skip();

    /// A string value decoded to UTF-8 into `out` (nothing when the value is
    /// of another kind, which is read all the same). False when malformed.
    bool text(std::optional<std::string>& out);

    /// A number that is exactly a 64-bit integer, as QJsonValue::toInteger
    /// tells it (a fraction or a number past the range counts as absent);
    /// nothing for a value of another kind. False when malformed.
    bool integer(std::optional<std::int64_t>& out);

    /// True when only white space is left and nothing was malformed.
    bool finished();

private:
    void space()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool take(char c)
    {
        space();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool fail()
    {
        m_ok = false;
        return false;
    }
    bool enter(char open);
    bool leave()
    {
        --m_depth;
        return m_ok;
    }
    /// A string at m_p; decoded into out unless out is nullptr.
    bool string(std::string* out);
    bool number(std::optional<std::int64_t>* out);
    bool literal(std::string_view word);

    const char* m_p;
    const char* m_end;
    int m_depth = 0;
    bool m_ok = true;
};

QUELLIX_EXPORT_END
