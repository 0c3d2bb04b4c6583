#include "features/agent/rules/plain_json.h"

#include "kit/text_bytes.h"

#include <algorithm>
#include <cstdint>

namespace PlainJson {

namespace {

/// Deep enough for any hook input; deeper documents go to Qt's reader.
constexpr int depthLimit = 256;

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    std::optional<Value> document()
    {
        space();
        if (m_p == m_end || (*m_p != '{' && *m_p != '['))
            return std::nullopt;
        Value v;
        if (!value(v, 0))
            return std::nullopt;
        space();
        if (m_p != m_end)
            return std::nullopt;
        return v;
    }

private:
    void space()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    bool value(Value& out, int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"':
            out.kind = Value::Kind::string;
            return string(out.text);
        case 't':
            out.kind = Value::Kind::boolean;
            out.flag = true;
            return literal("true");
        case 'f':
            out.kind = Value::Kind::boolean;
            return literal("false");
        case 'n':
            out.kind = Value::Kind::null;
            return literal("null");
        default:
            out.kind = Value::Kind::number;
            return number(out.text);
        }
    }

    bool object(Value& out, int depth)
    {
        if (depth > depthLimit)
            return false;
        out.kind = Value::Kind::object;
        ++m_p;
        space();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            space();
            if (m_p == m_end || *m_p != '"')
                return false;
            Member member;
            if (!string(member.first))
                return false;
            space();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            space();
            if (!value(member.second, depth))
                return false;
            out.members.push_back(std::move(member));
            space();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != '}')
                return false;
            ++m_p;
            break;
        }
        // Qt keeps one value of a repeated key; which one is its business.
        auto& m = out.members;
        std::stable_sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return keyLess(a.first, b.first); });
        return std::adjacent_find(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.first == b.first; })
            == m.end();
    }

    bool array(Value& out, int depth)
    {
        if (depth > depthLimit)
            return false;
        out.kind = Value::Kind::array;
        ++m_p;
        space();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            space();
            Value item;
            if (!value(item, depth))
                return false;
            out.items.push_back(std::move(item));
            space();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != ']')
                return false;
            ++m_p;
            return true;
        }
    }

    /// Whole numbers written as such ("-12", "0"), of at most 15 digits:
    /// Qt writes these back as the same digits. A fraction or an
    /// exponent ("1.0", "1e3") goes to Qt's reader, whose double then
    /// decides the form.
    bool number(std::string& out)
    {
        const char* start = m_p;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        const char* digits = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        const auto count = m_p - digits;
        if (count == 0 || count > 15 || (*digits == '0' && count > 1))
            return false;
        if (m_p != m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            return false;
        if (count == 1 && *digits == '0')
            out = "0"; // "-0" too, as Qt writes it
        else
            out.assign(start, m_p);
        return true;
    }

    bool unit(unsigned& out)
    {
        if (m_end - m_p < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = TextBytes::hexDigit(m_p[i]);
            if (h < 0)
                return false;
            out = out * 16 + unsigned(h);
        }
        m_p += 4;
        return true;
    }

    bool string(std::string& out)
    {
        ++m_p; // the opening quote
        for (;;) {
            // Plain runs are copied whole.
            const char* run = m_p;
            while (m_p != m_end) {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                if (c < 0x80) {
                    ++m_p;
                    continue;
                }
                const size_t n = TextBytes::sequence(reinterpret_cast<const unsigned char*>(m_p), reinterpret_cast<const unsigned char*>(m_end));
                if (n == 0)
                    return false;
                m_p += n;
            }
            out.append(run, m_p);
            if (m_p == m_end)
                return false;
            const char c = *m_p++;
            if (c == '"')
                return true;
            if (c != '\\' || m_p == m_end)
                return false; // a raw control character: Qt's reader decides
            switch (*m_p++) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                if (!unit(cp))
                    return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!unit(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                TextBytes::appendCodePoint(out, cp);
                break;
            }
            default:
                return false;
            }
        }
    }

    const char* m_p;
    const char* m_end;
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

std::optional<Value> parse(std::string_view text) { return Reader(text).document(); }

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
