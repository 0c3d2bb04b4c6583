#include "kit/svg_path.h"

#include <QByteArray>

#include <cmath>

namespace SVGPath {
namespace {

struct Token {
    bool letter = false;
    QChar command;
    QByteArray number;
};

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

/// Length of a number starting at i ("[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?"),
/// 0 when none starts there.
qsizetype numberLength(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype j = i;
    if (j < n && (s[j] == u'-' || s[j] == u'+'))
        ++j;
    const qsizetype mantissa = j;
    if (j < n && isDigit(s[j])) {
        while (j < n && isDigit(s[j]))
            ++j;
        if (j < n && s[j] == u'.') {
            ++j;
            while (j < n && isDigit(s[j]))
                ++j;
        }
    } else if (j + 1 < n && s[j] == u'.' && isDigit(s[j + 1])) {
        ++j;
        while (j < n && isDigit(s[j]))
            ++j;
    }
    if (j == mantissa)
        return 0;
    // The exponent belongs to the number only when digits follow it.
    if (j < n && (s[j] == u'e' || s[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < n && (s[k] == u'-' || s[k] == u'+'))
            ++k;
        if (k < n && isDigit(s[k])) {
            while (k < n && isDigit(s[k]))
                ++k;
            j = k;
        }
    }
    return j - i;
}

/// Letters and numbers left to right; everything between them is skipped.
QList<Token> tokenize(const QString& s)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (isLetter(c)) {
            tokens.append({true, c, {}});
            ++i;
            continue;
        }
        const qsizetype len = numberLength(s, i);
        if (len > 0) {
            tokens.append({false, {}, s.mid(i, len).toLatin1()});
            i += len;
        } else {
            ++i;
        }
    }
    return tokens;
}

class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::optional<Path> run()
    {
        while (m_index < m_tokens.size()) {
            const Token& token = m_tokens[m_index];
            if (token.letter) {
                m_command = token.command;
                ++m_index;
            } else if (m_command.isNull()) {
                return std::nullopt;
            }
            if (!step())
                return std::nullopt;
        }
        return m_path;
    }

private:
    std::optional<double> number()
    {
        if (m_index >= m_tokens.size() || m_tokens[m_index].letter)
            return std::nullopt;
        bool ok = false;
        const double value = m_tokens[m_index].number.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        ++m_index;
        return value;
    }

    std::optional<QPointF> point(bool relative, QPointF origin)
    {
        const auto x = number();
        if (!x)
            return std::nullopt;
        const auto y = number();
        if (!y)
            return std::nullopt;
        QPointF p(*x, *y);
        if (relative)
            p += origin;
        if (!finite(p))
            return std::nullopt;
        return p;
    }

    static bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

    bool step()
    {
        const bool relative = m_command.isLower();
        const QPointF start = m_current;
        switch (m_command.toUpper().unicode()) {
        case u'M': {
            const auto p = point(relative, start);
            if (!p)
                return false;
            m_path.append({Segment::Kind::move, *p});
            m_current = m_subpathStart = *p;
            m_command = relative ? u'l' : u'L';
            return true;
        }
        case u'L': {
            const auto p = point(relative, start);
            if (!p)
                return false;
            m_path.append({Segment::Kind::line, *p});
            m_current = *p;
            return true;
        }
        case u'H':
        case u'V': {
            const auto v = number();
            if (!v)
                return false;
            const bool horizontal = m_command.toUpper() == u'H';
            double& axis = horizontal ? m_current.rx() : m_current.ry();
            axis = relative ? axis + *v : *v;
            if (!finite(m_current))
                return false;
            m_path.append({Segment::Kind::line, m_current});
            return true;
        }
        case u'Q': {
            const auto control = point(relative, start);
            if (!control)
                return false;
            const auto end = point(relative, start);
            if (!end)
                return false;
            Segment s{Segment::Kind::quad, *end};
            s.control = *control;
            m_path.append(s);
            m_current = *end;
            return true;
        }
        case u'A':
            return arc(relative, start);
        case u'Z':
            m_path.append({Segment::Kind::close, m_subpathStart});
            m_current = m_subpathStart;
            m_command = QChar();
            return true;
        default:
            return false;
        }
    }

    bool arc(bool relative, QPointF start)
    {
        const auto rx = number();
        const auto ry = number();
        const auto rotation = number();
        const auto large = number();
        const auto sweep = number();
        if (!rx || !ry || !rotation || !large || !sweep)
            return false;
        const auto end = point(relative, start);
        if (!end)
            return false;
        const double r = (*rx + *ry) / 2;
        if (!(r > 0) || !std::isfinite(r))
            return false;
        const QPointF chord = *end - start;
        const double d = std::hypot(chord.x(), chord.y());
        if (!std::isfinite(d) || !(std::abs(d - 2 * r) < 0.01 * r))
            return false;
        const double s = *sweep != 0 ? 1.0 : -1.0;
        const QPointF n(r * s * chord.y() / d, -r * s * chord.x() / d);
        const QPointF mid = (start + *end) / 2;
        Segment seg{Segment::Kind::arc, *end};
        seg.control = mid + n;
        seg.center = mid;
        seg.radius = r;
        // Screen-convention angles: y is flipped so that positive turns run
        // towards -y, as QPainterPath::arcTo expects.
        const auto angle = [](QPointF v) { return std::atan2(-v.y(), v.x()) * 180.0 / M_PI; };
        seg.startAngle = angle(start - mid);
        const double through = angle(n);
        // Of the two half turns, take the one whose middle is the bulge n.
        double half = std::remainder(through - seg.startAngle, 360.0);
        seg.sweepAngle = half >= 0 ? 180.0 : -180.0;
        m_path.append(seg);
        m_current = *end;
        return true;
    }

    QList<Token> m_tokens;
    qsizetype m_index = 0;
    QChar m_command;
    QPointF m_current;
    QPointF m_subpathStart;
    Path m_path;
};

QString num(double v)
{
    const double rounded = std::round(v * 1000) / 1000;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'g', 12);
}

QString pt(QPointF p) { return num(p.x()) + u',' + num(p.y()); }

} // namespace

std::optional<Path> parse(const QString& data)
{
    return Parser(tokenize(data)).run();
}

QString describe(const Path& path)
{
    QStringList parts;
    for (const Segment& s : path) {
        switch (s.kind) {
        case Segment::Kind::move: parts << u'M' + pt(s.to); break;
        case Segment::Kind::line: parts << u'L' + pt(s.to); break;
        case Segment::Kind::quad: parts << u'Q' + pt(s.control) + u' ' + pt(s.to); break;
        case Segment::Kind::arc:
            parts << u'A' + pt(s.to) + QStringLiteral(" via ") + pt(s.control);
            break;
        case Segment::Kind::close: parts << QStringLiteral("Z"); break;
        }
    }
    return parts.join(u' ');
}

} // namespace SVGPath
