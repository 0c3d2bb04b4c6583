#include "features/agent/rules/json_in_place.h"

#include "kit/json_scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QSet>

#include <algorithm>
#include <vector>

namespace JsonInPlace {

namespace {

struct Member;

/// One value of the text and where it stands: [begin, end) in bytes.
struct Node {
    enum class Kind { scalar, object, array };
    Kind kind = Kind::scalar;
    qsizetype begin = 0;
    qsizetype end = 0;
    std::vector<Node> items;
    std::vector<Member> members;
};

struct Member {
    QString key;
    qsizetype keyBegin = 0;
    qsizetype keyEnd = 0;
    Node value;
};

/// The text's values and where they stand, for a text Qt's reader takes.
class Scanner {
public:
    explicit Scanner(const QByteArray& text)
        : m_text(text)
        , m_cursor(std::string_view(text.constData(), size_t(text.size())))
    {
    }

    std::optional<Node> document()
    {
        if (!m_cursor.at('{'))
            return std::nullopt;
        Node root;
        if (!value(root) || !m_cursor.finished())
            return std::nullopt;
        return root;
    }

private:
    static qsizetype pos(size_t offset) { return qsizetype(offset); }

    bool value(Node& node)
    {
        node.begin = pos(m_cursor.offset());
        bool read = false;
        switch (m_cursor.peek()) {
        case '{':
            node.kind = Node::Kind::object;
            read = m_cursor.object([&](const JsonScan::String& key, JsonScan::Cursor&) {
                Member member;
                member.keyBegin = pos(key.span.begin);
                member.keyEnd = pos(key.span.end);
                member.key = name(key);
                if (!value(member.value))
                    return false;
                node.members.push_back(std::move(member));
                return true;
            });
            break;
        case '[':
            node.kind = Node::Kind::array;
            read = m_cursor.array([&](JsonScan::Cursor&) {
                Node item;
                if (!value(item))
                    return false;
                node.items.push_back(std::move(item));
                return true;
            });
            break;
        default:
            read = m_cursor.skip();
        }
        node.end = pos(m_cursor.offset());
        return read;
    }

    /// A key as Qt reads it; one of plain ASCII is its bytes.
    QString name(const JsonScan::String& key) const
    {
        const bool ascii = std::all_of(key.inner.begin(), key.inner.end(), [](char c) { return c >= 0; });
        if (!key.escaped && ascii)
            return QString::fromLatin1(key.inner.data(), qsizetype(key.inner.size()));
        const QByteArray token = m_text.mid(pos(key.span.begin), pos(key.span.end - key.span.begin));
        return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
    }

    const QByteArray& m_text;
    JsonScan::Cursor m_cursor;
};

QByteArray compact(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

class Writer {
public:
    explicit Writer(const QByteArray& text) : m_text(text)
    {
        // The indentation step: the white space that opens the first
        // indented line (the members of the outermost object).
        qsizetype line = m_text.indexOf('\n');
        while (line >= 0 && m_unit.isEmpty()) {
            qsizetype i = line + 1;
            while (i < m_text.size() && (m_text.at(i) == ' ' || m_text.at(i) == '\t'))
                ++i;
            if (i > line + 1 && i < m_text.size() && m_text.at(i) != '\n' && m_text.at(i) != '\r')
                m_unit = m_text.mid(line + 1, i - line - 1);
            line = m_text.indexOf('\n', line + 1);
        }
        if (m_unit.isEmpty())
            m_unit = "  ";
        if (m_text.contains("\r\n"))
            m_newline = "\r\n";
    }

    QByteArray render(const Node& node, const QJsonValue& updated) const
    {
        if (valueOf(node) == updated)
            return slice(node.begin, node.end);
        if (node.kind == Node::Kind::object && updated.isObject())
            return renderObject(node, updated.toObject());
        if (node.kind == Node::Kind::array && updated.isArray())
            return renderArray(node, updated.toArray());
        return written(updated, lineIndent(node.begin), pretty(node));
    }

private:
    struct Item {
        QByteArray text;
        /// Its place among the container's items in the text; -1 for a new one.
        qsizetype original = -1;
    };

    QByteArray slice(qsizetype begin, qsizetype end) const { return m_text.mid(begin, end - begin); }

    QJsonValue valueOf(const Node& node) const
    {
        return QJsonDocument::fromJson('[' + slice(node.begin, node.end) + ']').array().at(0);
    }

    /// The white space that opens the line holding `at`.
    QByteArray lineIndent(qsizetype at) const
    {
        const qsizetype start = m_text.lastIndexOf('\n', at - 1) + 1;
        qsizetype i = start;
        while (i < at && (m_text.at(i) == ' ' || m_text.at(i) == '\t'))
            ++i;
        return slice(start, i);
    }

    /// Whether `at` is the first thing on its line.
    bool opensLine(qsizetype at) const
    {
        const qsizetype start = m_text.lastIndexOf('\n', at - 1) + 1;
        for (qsizetype i = start; i < at; ++i) {
            if (m_text.at(i) != ' ' && m_text.at(i) != '\t')
                return false;
        }
        return true;
    }

    /// A container spread over lines is written on lines; a one-line one, and
    /// a value in a one-line document, compact.
    bool pretty(const Node& node) const
    {
        if (node.kind != Node::Kind::scalar && (!node.items.empty() || !node.members.empty()))
            return slice(node.begin, node.end).contains('\n');
        return m_text.trimmed().contains('\n');
    }

    QByteArray written(const QJsonValue& value, const QByteArray& indent, bool onLines) const
    {
        if (!onLines || (value.isObject() && value.toObject().isEmpty()) || (value.isArray() && value.toArray().isEmpty())
            || (!value.isObject() && !value.isArray()))
            return compact(value);
        const QByteArray inner = indent + m_unit;
        QByteArray out;
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            out = '{' + m_newline;
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (it != object.begin())
                    out += ',' + m_newline;
                out += inner + compact(it.key()) + ": " + written(it.value(), inner, true);
            }
            return out + m_newline + indent + '}';
        }
        const QJsonArray array = value.toArray();
        out = '[' + m_newline;
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',' + m_newline;
            out += inner + written(array.at(i), inner, true);
        }
        return out + m_newline + indent + ']';
    }

    /// Where the items of a container stand, as [begin, end) each.
    static QList<std::pair<qsizetype, qsizetype>> spans(const Node& node)
    {
        QList<std::pair<qsizetype, qsizetype>> out;
        for (const Member& m : node.members)
            out.append({m.keyBegin, m.value.end});
        for (const Node& n : node.items)
            out.append({n.begin, n.end});
        return out;
    }

    QByteArray childIndent(const Node& node) const
    {
        const auto s = spans(node);
        if (!s.isEmpty() && opensLine(s.first().first))
            return lineIndent(s.first().first);
        return lineIndent(node.begin) + m_unit;
    }

    /// The container with these items: the text between two items that stood
    /// side by side stays, and so does the text before the first and after
    /// the last.
    QByteArray join(const Node& node, const QList<Item>& items) const
    {
        const char open = node.kind == Node::Kind::object ? '{' : '[';
        const char close = node.kind == Node::Kind::object ? '}' : ']';
        if (items.isEmpty())
            return QByteArray(1, open) + close;
        const auto s = spans(node);
        const bool onLines = pretty(node);
        const QByteArray inner = childIndent(node);
        const QByteArray lead = !s.isEmpty() ? slice(node.begin + 1, s.first().first) : onLines ? m_newline + inner : QByteArray();
        const QByteArray trail = !s.isEmpty() ? slice(s.last().second, node.end - 1)
                                 : onLines    ? m_newline + lineIndent(node.begin)
                                              : QByteArray();
        // A one-line object written with a blank after its colons gets one
        // after its commas as well.
        const bool spaced = !node.members.empty() && node.members.front().value.begin > node.members.front().keyEnd + 1;
        const QByteArray separator = s.size() >= 2 ? slice(s.at(0).second, s.at(1).first)
                                     : onLines     ? ',' + m_newline + inner
                                     : spaced      ? QByteArray(", ")
                                                   : QByteArray(",");
        QByteArray out(1, open);
        out += lead;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0) {
                const Item& a = items.at(i - 1);
                const Item& b = items.at(i);
                out += a.original >= 0 && b.original == a.original + 1 ? slice(s.at(a.original).second, s.at(b.original).first)
                                                                       : separator;
            }
            out += items.at(i).text;
        }
        return out + trail + close;
    }

    QByteArray renderObject(const Node& node, const QJsonObject& updated) const
    {
        // Qt takes the last of a key named twice; an earlier one stays as the
        // user wrote it while the key stays.
        QSet<QString> seen;
        QList<Item> items;
        for (qsizetype i = qsizetype(node.members.size()) - 1; i >= 0; --i) {
            const Member& m = node.members.at(size_t(i));
            if (!updated.contains(m.key))
                continue;
            if (seen.contains(m.key)) {
                items.prepend({slice(m.keyBegin, m.value.end), i});
                continue;
            }
            seen.insert(m.key);
            items.prepend({slice(m.keyBegin, m.value.begin) + render(m.value, updated.value(m.key)), i});
        }
        const bool onLines = pretty(node);
        const QByteArray between = node.members.empty() ? QByteArray(onLines ? ": " : ":")
                                                        : slice(node.members.front().keyEnd, node.members.front().value.begin);
        const QByteArray inner = childIndent(node);
        for (auto it = updated.begin(); it != updated.end(); ++it) {
            if (!seen.contains(it.key()))
                items.append({compact(it.key()) + between + written(it.value(), inner, onLines), -1});
        }
        return join(node, items);
    }

    QByteArray renderArray(const Node& node, const QJsonArray& updated) const
    {
        const qsizetype n = qsizetype(node.items.size());
        const qsizetype m = updated.size();
        // Far beyond any list of hooks: such a list is written anew.
        if (n * m > 1'000'000)
            return written(updated, lineIndent(node.begin), pretty(node));
        QList<QJsonValue> old;
        for (const Node& item : node.items)
            old.append(valueOf(item));
        // The longest run of equal elements in order stays as written; the
        // elements between two such are changed in place, one for one.
        std::vector<std::vector<int>> common(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
        for (qsizetype i = n - 1; i >= 0; --i) {
            for (qsizetype j = m - 1; j >= 0; --j)
                common[size_t(i)][size_t(j)] = old.at(i) == updated.at(j)
                    ? common[size_t(i + 1)][size_t(j + 1)] + 1
                    : std::max(common[size_t(i + 1)][size_t(j)], common[size_t(i)][size_t(j + 1)]);
        }
        const bool onLines = pretty(node);
        const QByteArray inner = childIndent(node);
        QList<Item> items;
        qsizetype i = 0;
        qsizetype j = 0;
        QList<qsizetype> gapOld;
        QList<qsizetype> gapNew;
        const auto flush = [&] {
            for (qsizetype k = 0; k < gapNew.size(); ++k) {
                if (k < gapOld.size())
                    items.append({render(node.items.at(size_t(gapOld.at(k))), updated.at(gapNew.at(k))), gapOld.at(k)});
                else
                    items.append({written(updated.at(gapNew.at(k)), inner, onLines), -1});
            }
            gapOld.clear();
            gapNew.clear();
        };
        while (i < n || j < m) {
            if (i < n && j < m && old.at(i) == updated.at(j)
                && common[size_t(i)][size_t(j)] == common[size_t(i + 1)][size_t(j + 1)] + 1) {
                flush();
                items.append({slice(node.items.at(size_t(i)).begin, node.items.at(size_t(i)).end), i});
                ++i;
                ++j;
            } else if (j < m && (i == n || common[size_t(i)][size_t(j + 1)] >= common[size_t(i + 1)][size_t(j)])) {
                gapNew.append(j++);
            } else {
                gapOld.append(i++);
            }
        }
        flush();
        return join(node, items);
    }

    const QByteArray& m_text;
    QByteArray m_unit;
    QByteArray m_newline = "\n";
};

} // namespace

std::optional<QByteArray> rewrite(const QByteArray& original, const QJsonObject& updated)
{
    const std::optional<Node> root = Scanner(original).document();
    if (!root)
        return std::nullopt;
    const Writer writer(original);
    const QByteArray out =
        original.left(root->begin) + writer.render(*root, updated) + original.mid(root->end);
    QJsonParseError error{};
    const QJsonDocument check = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !check.isObject() || check.object() != updated)
        return std::nullopt;
    return out;
}

} // namespace JsonInPlace
