#pragma once

#include "kit/export.h"
#include "kit/json_scan.h"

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
        : m_cursor(text)
    {
    }

    /// False once anything was malformed; every later call then fails too.
    bool ok() const { return m_cursor.ok(); }

    /// Whether the next value is an object (after white space).
    bool atObject() { return m_cursor.at('{'); }

    /// Reads an object member by member: for each, `member(key, *this)` is
    /// called with the decoded key and must read or skip the value. False
    /// when the value is no object or anything in it is malformed.
    template <typename F>
    bool object(F&& member)
    {
        std::string decoded;
        return m_cursor.object([&](const JsonScan::String& key, JsonScan::Cursor&) {
            return member(name(key, decoded), *this);
        });
    }

    /// Steps over one value of any kind.
    bool skip() { return m_cursor.skip(); }

    /// A string value decoded to UTF-8 into `out` (nothing when the value is
    /// of another kind, which is read all the same). False when malformed.
    bool text(std::optional<std::string>& out);

    /// A number that is exactly a 64-bit integer, as QJsonValue::toInteger
    /// tells it (a fraction or a number past the range counts as absent);
    /// nothing for a value of another kind. False when malformed.
    bool integer(std::optional<std::int64_t>& out);

    /// True when only white space is left and nothing was malformed.
    bool finished() { return m_cursor.finished(); }

private:
    /// A key as Qt finds members by it: one without escapes is its bytes
    /// as written, handed on without a copy. (Qt looks keys up with a byte
    /// order mark at their start, though its reading drops that.)
    static std::string_view name(const JsonScan::String& key, std::string& decoded)
    {
        if (!key.escaped)
            return key.inner;
        decoded.clear();
        JsonScan::Utf8Text sink(decoded);
        JsonScan::decode(key, sink);
        sink.finish();
        return decoded;
    }

    JsonScan::Cursor m_cursor;
};

QUELLIX_EXPORT_END
