#include "features/usage/rules/json_line.h"

#include <cmath>

bool JsonLine::text(std::optional<std::string>& out)
{
    out.reset();
    if (!m_cursor.at('"'))
        return m_cursor.skip();
    JsonScan::String s;
    if (!m_cursor.string(&s))
        return false;
    std::string decoded;
    JsonScan::Utf8Text sink(decoded);
    JsonScan::decode(s, sink);
    sink.finish();
    out = std::move(decoded);
    return true;
}

bool JsonLine::integer(std::optional<std::int64_t>& out)
{
    out.reset();
    m_cursor.space();
    const char c = m_cursor.peek();
    if (!m_cursor.ok() || (c != '-' && c != '.' && !JsonScan::isDigit(c)))
        return m_cursor.skip();
    JsonScan::Number n;
    if (!m_cursor.number(&n))
        return false;
    if (n.integral) {
        out = n.integer;
        return true;
    }
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (n.real >= -limit && n.real < limit && n.real == std::trunc(n.real))
        out = static_cast<std::int64_t>(n.real);
    return true;
}
