#include "features/agent/rules/plain_json.h"

#include "kit/json_scan.h"

#include <algorithm>
#include <cstdint>

namespace PlainJson {

namespace {

/// Deep enough for any hook input; deeper documents go to Qt's reader.
constexpr int depthLimit = 256;

/// Builds the values of a text the scanner takes, refusing on the way what
/// it leaves to Qt's reader.
class Reader {
public:
    explicit Reader(std::string_view text)
        : m_cursor(text)
        , m_text(text)
    {
    }

    std::optional<Value> document(std::string_view text)
    {
        // A byte order mark at the start is Qt's to pass over.
        if (text.starts_with(JsonScan::byteOrderMark) || (!m_cursor.at('{') && !m_cursor.at('[')))
            return std::nullopt;
        Value v;
        if (!value(v) || !m_cursor.finished())
            return std::nullopt;
        return v;
    }

private:
    bool value(Value& out)
    {
        switch (m_cursor.peek()) {
        case '{':
            out.kind = Value::Kind::object;
            return deepEnough() && object(out);
        case '[':
            out.kind = Value::Kind::array;
            return deepEnough() && m_cursor.array([&](JsonScan::Cursor&) {
                Value item;
                if (!value(item))
                    return false;
                out.items.push_back(std::move(item));
                return true;
            });
        case '"':
            out.kind = Value::Kind::string;
            return string(out.text);
        case 't':
        case 'f':
        case 'n':
            out.kind = m_cursor.peek() == 'n' ? Value::Kind::null : Value::Kind::boolean;
            out.flag = m_cursor.peek() == 't';
            return m_cursor.literal();
        default:
            out.kind = Value::Kind::number;
            return number(out.text);
        }
    }

    /// Whether a container may open here.
    bool deepEnough() const { return m_cursor.depth() < depthLimit; }

    bool object(Value& out)
    {
        const bool read = m_cursor.object([&](const JsonScan::String& key, JsonScan::Cursor&) {
            Member member;
            if (!text(key, member.first) || !value(member.second))
                return false;
            out.members.push_back(std::move(member));
            return true;
        });
        if (!read)
            return false;
        // Qt keeps one value of a repeated key; which one is its business.
        auto& m = out.members;
        std::stable_sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return keyLess(a.first, b.first); });
        return std::adjacent_find(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.first == b.first; })
            == m.end();
    }

    /// Whole numbers written as such ("-12", "0"), of at most 15 digits:
    /// Qt writes these back as the same digits. A fraction or an
    /// exponent ("1.0", "1e3") goes to Qt's reader, whose double then
    /// decides the form.
    bool number(std::string& out)
    {
        bool plain = false;
        const JsonScan::Span span = m_cursor.numeral(&plain);
        if (!plain)
            return false;
        out.assign(m_text.substr(span.begin, span.end - span.begin));
        if (out.size() - (out.front() == '-') > 15)
            return false;
        if (out == "-0")
            out = "0"; // as Qt writes it
        return true;
    }

    bool string(std::string& out)
    {
        JsonScan::String s;
        return m_cursor.string(&s) && text(s, out);
    }

    /// The string's UTF-8. A raw control character, an unknown escape, an
    /// escaped lone surrogate and a byte order mark at the start are Qt's
    /// reader's to judge.
    static bool text(const JsonScan::String& s, std::string& out)
    {
        if (s.inner.starts_with(JsonScan::byteOrderMark))
            return false;
        struct Strict {
            JsonScan::Utf8Text text;
            bool fine = true;
            void raw(const char* first, const char* last)
            {
                for (const char* p = first; p != last; ++p)
                    fine = fine && static_cast<unsigned char>(*p) >= 0x20;
                text.raw(first, last);
            }
            void escape(char letter, char16_t unit)
            {
                fine = fine && std::string_view("\"\\/bfnrtu").find(letter) != std::string_view::npos;
                text.escape(letter, unit);
            }
        } sink{JsonScan::Utf8Text(out)};
        JsonScan::decode(s, sink);
        sink.text.finish();
        return sink.fine && !sink.text.lone();
    }

    JsonScan::Cursor m_cursor;
    std::string_view m_text;
};

/// The next UTF-16 code unit of a UTF-8 string, for key order; a
/// supplementary character gives its high surrogate first, then its low.
struct Units {
    std::string_view s;
    size_t at = 0;
    unsigned pendingLow = 0;

    bool done() const { return pendingLow == 0 && at >= s.size(); }

    unsigned next()
    {
        if (pendingLow) {
            const unsigned low = pendingLow;
            pendingLow = 0;
            return low;
        }
        const auto byte = [&](size_t i) { return unsigned(static_cast<unsigned char>(s[at + i])); };
        const unsigned c = byte(0);
        unsigned cp;
        if (c < 0x80) {
            cp = c;
            at += 1;
        } else if (c < 0xE0) {
            cp = ((c & 0x1F) << 6) | (byte(1) & 0x3F);
            at += 2;
        } else if (c < 0xF0) {
            cp = ((c & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            at += 3;
        } else {
            cp = ((c & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            at += 4;
            cp -= 0x10000;
            pendingLow = 0xDC00 + (cp & 0x3FF);
            return 0xD800 + (cp >> 10);
        }
        return cp;
    }
};

void writeString(std::string_view s, std::string& out)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        out += '\\';
        switch (c) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default:
            out += "u00";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

} // namespace

const Value* Value::find(std::string_view key) const
{
    for (const auto& [name, value] : members) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

Value Value::string(std::string text)
{
    Value v;
    v.kind = Kind::string;
    v.text = std::move(text);
    return v;
}

Value Value::boolean(bool flag)
{
    Value v;
    v.kind = Kind::boolean;
    v.flag = flag;
    return v;
}

Value Value::object(std::vector<Member> members)
{
    Value v;
    v.kind = Kind::object;
    v.members = std::move(members);
    std::sort(v.members.begin(), v.members.end(), [](const auto& a, const auto& b) { return keyLess(a.first, b.first); });
    return v;
}

bool keyLess(std::string_view a, std::string_view b)
{
    Units x{a};
    Units y{b};
    while (!x.done() && !y.done()) {
        const unsigned u = x.next();
        const unsigned v = y.next();
        if (u != v)
            return u < v;
    }
    return x.done() && !y.done();
}

std::optional<Value> parse(std::string_view text) { return Reader(text).document(text); }

void write(const Value& value, std::string& out)
{
    switch (value.kind) {
    case Value::Kind::null:
        out += "null";
        return;
    case Value::Kind::boolean:
        out += value.flag ? "true" : "false";
        return;
    case Value::Kind::number:
        out += value.text;
        return;
    case Value::Kind::string:
        writeString(value.text, out);
        return;
    case Value::Kind::array: {
        out += '[';
        bool first = true;
        for (const Value& item : value.items) {
            if (!first)
                out += ',';
            first = false;
            write(item, out);
        }
        out += ']';
        return;
    }
    case Value::Kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.members) {
            if (!first)
                out += ',';
            first = false;
            writeString(key, out);
            out += ':';
            write(member, out);
        }
        out += '}';
        return;
    }
    }
}

} // namespace PlainJson
