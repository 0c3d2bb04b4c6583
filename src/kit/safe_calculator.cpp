#include "kit/safe_calculator.h"

#include <QByteArray>
#include <QTextBoundaryFinder>

#include <cmath>
#include <optional>

namespace SafeCalculator {
namespace {

using Value = std::optional<double>;

constexpr int maxDepth = 32;
constexpr int maxLength = 256;

/// Recursive descent over the prepared text. Every rule gives nothing once
/// the depth reaches the limit, which bounds the recursion for any input.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

    Value expression(int depth)
    {
        if (depth >= maxDepth)
            return std::nullopt;
        Value value = term(depth + 1);
        while (value) {
            if (take(u'+')) {
                const Value rhs = term(depth + 1);
                if (!rhs)
                    return std::nullopt;
                value = finite(*value + *rhs);
            } else if (take(u'-')) {
                const Value rhs = term(depth + 1);
                if (!rhs)
                    return std::nullopt;
                value = finite(*value - *rhs);
            } else {
                break;
            }
        }
        return value;
    }

private:
    Value term(int depth)
    {
        if (depth >= maxDepth)
            return std::nullopt;
        Value value = unary(depth + 1);
        while (value) {
            if (take(u'*')) {
                const Value rhs = unary(depth + 1);
                if (!rhs)
                    return std::nullopt;
                value = finite(*value * *rhs);
            } else if (take(u'/')) {
                const Value rhs = unary(depth + 1);
                if (!rhs || *rhs == 0)
                    return std::nullopt;
                value = finite(*value / *rhs);
            } else if (take(u'%')) {
                const Value rhs = unary(depth + 1);
                if (!rhs || *rhs == 0)
                    return std::nullopt;
                value = finite(std::fmod(*value, *rhs));
            } else {
                break;
            }
        }
        return value;
    }

    Value unary(int depth)
    {
        if (depth >= maxDepth)
            return std::nullopt;
        if (take(u'+'))
            return unary(depth + 1);
        if (take(u'-')) {
            const Value v = unary(depth + 1);
            return v ? Value(-*v) : std::nullopt;
        }
        return power(depth + 1);
    }

    Value power(int depth)
    {
        if (depth >= maxDepth)
            return std::nullopt;
        const Value base = atom(depth + 1);
        if (!base || !take(u'^'))
            return base;
        // The exponent is a unary, so "^" groups to the right and may carry a sign.
        const Value exponent = unary(depth + 1);
        if (!exponent || std::abs(*exponent) > 1000)
            return std::nullopt;
        return finite(std::pow(*base, *exponent));
    }

    Value atom(int depth)
    {
        if (depth >= maxDepth)
            return std::nullopt;
        if (take(u'(')) {
            const Value inner = expression(depth + 1);
            if (!inner || !take(u')'))
                return std::nullopt;
            return inner;
        }
        return number();
    }

    Value number()
    {
        skipSpace();
        const qsizetype start = m_pos;
        bool point = false;
        bool digit = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c >= u'0' && c <= u'9') {
                digit = true;
            } else if (c == u'.' && !point) {
                point = true;
            } else {
                break;
            }
            ++m_pos;
        }
        if (!digit)
            return std::nullopt;
        if (m_pos < m_text.size() && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text.at(m_pos) == u'+' || m_text.at(m_pos) == u'-'))
                ++m_pos;
            const qsizetype digits = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9')
                ++m_pos;
            if (m_pos == digits)
                return std::nullopt;
        }
        // Only ASCII digits, one point and an exponent got here: a plain
        // C-locale conversion of exactly these characters.
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toLatin1().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return finite(value);
    }

    bool take(char16_t c)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != QChar(c))
            return false;
        ++m_pos;
        return true;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    static Value finite(double v) { return std::isfinite(v) ? Value(v) : std::nullopt; }

    const QString& m_text;
    qsizetype m_pos = 0;
};

/// Characters as the user sees them (a base with its marks, a surrogate pair
/// count once).
qsizetype perceivedLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

std::optional<double> evaluate(const QString& text)
{
    QString prepared = text.trimmed();
    prepared.replace(QChar(0x00D7), u'*');
    prepared.replace(QChar(0x00F7), u'/');
    prepared.replace(QChar(0x2212), u'-');
    prepared.replace(u',', u'.');
    if (prepared.isEmpty() || perceivedLength(prepared) > maxLength)
        return std::nullopt;
    Parser parser(prepared);
    const Value value = parser.expression(0);
    if (!value || !std::isfinite(*value) || !parser.atEnd())
        return std::nullopt;
    return value;
}

QString calledFunction(const QString& text)
{
    if (perceivedLength(text) > maxLength)
        return {};
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A name as calculators write them: ASCII letters, then digits too.
        const bool letter = c.unicode() < 0x80 && c.isLetter();
        if (letter || (start >= 0 && c.unicode() < 0x80 && c.isDigit())) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0) {
            qsizetype j = i;
            while (j < text.size() && text.at(j).isSpace())
                ++j;
            if (j < text.size() && text.at(j) == u'(')
                return text.mid(start, i - start);
        }
        start = -1;
    }
    return {};
}

} // namespace SafeCalculator
