// The JSON scanner against Qt's reader: it takes a text exactly when Qt
// takes it, every span it reports lies inside the text and starts and ends
// on the bytes its kind begins and ends with, and every string and number
// it reports reads as Qt reads that token alone. The hook client's reader on
// top of it takes only texts Qt takes, and writes them as Qt's form does.
#include "features/agent/rules/plain_json.h"
#include "kit/json_scan.h"
#include "kit/json_value.h"

#include "fuzz_input.h"

#include <QJsonDocument>
#include <QStringDecoder>

namespace {

using FuzzInput::require;

/// A string's text as UTF-16, from the scanner's pieces.
struct Utf16 {
    QString out;
    void raw(const char* first, const char* last)
    {
        // Every byte order mark as the character it is: the scanner drops
        // one only where Qt's reader does.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        out += utf8(QByteArrayView(first, last - first));
    }
    void escape(char, char16_t unit) { out += QChar(unit); }
};

class Walk {
public:
    explicit Walk(const QByteArray& text)
        : m_text(text)
        , m_cursor(std::string_view(text.constData(), size_t(text.size())))
    {
    }

    bool document()
    {
        if (!m_cursor.at('{') && !m_cursor.at('['))
            return false;
        return value() && m_cursor.finished();
    }

private:
    QJsonValue qtToken(JsonScan::Span span) const
    {
        require(span.begin < span.end && span.end <= size_t(m_text.size()));
        const QJsonDocument doc = QJsonDocument::fromJson('[' + m_text.mid(qsizetype(span.begin), qsizetype(span.end - span.begin)) + ']');
        require(doc.isArray() && doc.array().size() == 1);
        return doc.array().at(0);
    }

    void string(const JsonScan::String& s) const
    {
        require(m_text.at(qsizetype(s.span.begin)) == '"' && m_text.at(qsizetype(s.span.end) - 1) == '"');
        require(s.inner.data() == m_text.constData() + s.span.begin + 1 && s.inner.size() == s.span.end - s.span.begin - 2);
        Utf16 sink;
        JsonScan::decode(s, sink);
        require(sink.out == qtToken(s.span).toString());
    }

    bool value()
    {
        const size_t begin = m_cursor.offset();
        const char first = m_cursor.peek();
        bool read = false;
        if (first == '{') {
            read = m_cursor.object([&](const JsonScan::String& key, JsonScan::Cursor&) {
                string(key);
                return value();
            });
        } else if (first == '[') {
            read = m_cursor.array([&](JsonScan::Cursor&) { return value(); });
        } else if (first == '"') {
            JsonScan::String s;
            read = m_cursor.string(&s);
            if (read)
                string(s);
        } else if (first == 't' || first == 'f' || first == 'n') {
            read = m_cursor.literal();
        } else {
            JsonScan::Number n;
            read = m_cursor.number(&n);
            if (read) {
                require(n.span.begin == begin && n.span.end == m_cursor.offset());
                const QJsonValue qt = qtToken(n.span);
                require(qt.isDouble());
                require(n.integral ? qt.toInteger() == n.integer && qt.toDouble() == double(n.integer) : qt.toDouble() == n.real);
            }
        }
        if (read && (first == '{' || first == '[')) {
            const JsonScan::Span span{begin, m_cursor.offset()};
            require(span.end <= size_t(m_text.size()) && span.end - span.begin >= 2);
            require(m_text.at(qsizetype(span.end) - 1) == (first == '{' ? '}' : ']'));
        }
        return read;
    }

    const QByteArray& m_text;
    JsonScan::Cursor m_cursor;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = FuzzInput::bytes(data, size);
    QJsonParseError error{};
    QJsonDocument::fromJson(text, &error);
    const bool qt = error.error == QJsonParseError::NoError;
    require(JsonScan::document(std::string_view(text.constData(), size_t(text.size()))) == qt);
    require(Walk(text).document() == qt);
    if (const auto plain = PlainJson::parse(std::string_view(text.constData(), size_t(text.size())))) {
        require(qt);
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        const JSONValue kept = doc.isObject() ? JSONValue::fromJson(doc.object()) : JSONValue::fromJson(doc.array());
        std::string written;
        PlainJson::write(*plain, written);
        require(QByteArray::fromStdString(written) == kept.encode());
    }
    return 0;
}
