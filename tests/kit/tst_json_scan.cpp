// The JSON scanner takes exactly the texts Qt's reader takes, tells where
// each value stands, and decodes strings as Qt does.

#include "kit/json_scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TestJsonScan : public QObject {
    Q_OBJECT

private slots:
    void spansPointAtTheirValues()
    {
        const QByteArray text = "\xEF\xBB\xBF { \"k\\u0041\" : [ -1.5 , \"x\" ] , \"n\":7 }";
        JsonScan::Cursor cursor(view(text));
        QVERIFY(cursor.at('{'));
        QCOMPARE(cursor.offset(), size_t(4));
        QList<QByteArray> seen;
        const auto slice = [&](JsonScan::Span s) { return text.mid(qsizetype(s.begin), qsizetype(s.end - s.begin)); };
        QVERIFY(cursor.object([&](const JsonScan::String& key, JsonScan::Cursor& value) {
            seen.append(slice(key.span) + (key.escaped ? " escaped" : ""));
            if (!value.at('['))
                return value.number() && (seen.append(QByteArray::number(value.offset())), true);
            const size_t begin = value.offset();
            const bool read = value.array([&](JsonScan::Cursor& item) {
                if (item.at('"')) {
                    JsonScan::String s;
                    return item.string(&s) && (seen.append(slice(s.span)), true);
                }
                JsonScan::Number n;
                return item.number(&n) && (seen.append(slice(n.span) + ' ' + QByteArray::number(n.real)), true);
            });
            seen.append(slice({begin, value.offset()}));
            return read;
        }));
        QVERIFY(cursor.finished());
        const QList<QByteArray> expected{"\"k\\u0041\" escaped", "-1.5 -1.5", "\"x\"", "[ -1.5 , \"x\" ]", "\"n\"",
                                         QByteArray::number(text.size() - 2)};
        QCOMPARE(seen, expected);
    }

    void takesWhatQtTakes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");
        const auto row = [](const char* name, const QByteArray& text, bool taken) { QTest::newRow(name) << text << taken; };
        row("object", R"({"a":1,"b":[true,false,null]})", true);
        row("white space around", " \t\r\n[1] \n", true);
        row("form feed is no white space", "[1]\f", false);
        row("scalar document", "1", false);
        row("empty", "", false);
        row("trailing garbage", "{} x", false);
        row("second document", "{}{}", false);
        row("byte order mark", "\xEF\xBB\xBF[]", true);
        row("byte order mark alone", "\xEF\xBB\xBF", false);
        row("trailing comma in object", R"({"a":1,})", false);
        row("trailing comma in array", "[1,]", false);
        row("missing colon", R"({"a" 1})", false);
        row("key not a string", "{a:1}", false);
        row("cut literal", "[nul]", false);
        row("literal with tail", "[truex]", false);
        row("loose fraction", "[1.]", true);
        row("loose start", "[.5,-.5]", true);
        row("exponent without digits", "[1e]", false);
        row("minus alone", "[-]", false);
        row("dot alone", "[.]", false);
        row("leading zero", "[01]", false);
        row("plus sign", "[+1]", false);
        row("overflow", "[1e400]", false);
        row("underflow to zero", "[2.4e-324]", false);
        row("subnormal", "[4.9e-324]", true);
        row("zero with huge exponent", "[0e9999]", true);
        row("past 64 bits", "[18446744073709551616]", true);
        row("four hundred digits", '[' + QByteArray(400, '9') + ']', false);
        row("raw control characters", QByteArray("[\"a\x01\tb\0\"]", 9), true);
        row("unknown escape", R"(["\q"])", true);
        row("escaped byte above 0x7f", "[\"\\\x80\"]", true);
        row("escaped lead byte, then a lone tail", "[\"\\\xc3\xa9\"]", false);
        row("lone surrogates", R"(["\udc00\ud800"])", true);
        row("short unicode escape", R"(["\u12"])", false);
        row("bad hex", R"(["\u12g4"])", false);
        row("backslash at the end", "[\"\\", false);
        row("unterminated string", "[\"abc", false);
        row("cut UTF-8", "[\"\xc3\"]", false);
        row("overlong UTF-8", "[\"\xc0\xaf\"]", false);
        row("surrogate in UTF-8", "[\"\xed\xa0\x80\"]", false);
        row("past U+10FFFF", "[\"\xf4\x90\x80\x80\"]", false);
        row("non-character", "[\"\xef\xbf\xbf\"]", true);
        row("nesting at the limit", QByteArray(1024, '[') + QByteArray(1024, ']'), true);
        row("nesting past the limit", QByteArray(1025, '[') + QByteArray(1025, ']'), false);
        row("objects past the limit", QByteArray("[") + QByteArray(1024, '{').replace("{", "{\"a\":") + "1" + QByteArray(1024, '}') + "]",
            false);
    }
    void takesWhatQtTakes()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        QJsonParseError error{};
        QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error == QJsonParseError::NoError, taken);
        QCOMPARE(JsonScan::document(view(text)), taken);
    }

    void decodesAsQtReads_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("utf8");
        const auto row = [](const char* name, const char* token, const char* utf8) {
            QTest::newRow(name) << QByteArray(token) << QByteArray(utf8);
        };
        row("plain", R"("abc")", "abc");
        row("escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\q\"", "\"\\/\b\f\n\r\tq");
        row("pair", R"("\ud83d\ude00")", "\xf0\x9f\x98\x80");
        row("lone halves", R"("\ude00\ud83d")", "\xed\xb8\x80\xed\xa0\xbd");
        row("escaped byte", "\"\\\xff\"", "\xc3\xbf");
        row("byte order mark at the start", "\"\xEF\xBB\xBFx\"", "x");
        row("byte order mark with escapes", "\"\xEF\xBB\xBF\\n\"", "\xEF\xBB\xBF\n");
    }
    void decodesAsQtReads()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, utf8);
        JsonScan::Cursor cursor(view(token));
        JsonScan::String s;
        QVERIFY(cursor.string(&s) && cursor.finished());
        std::string out;
        JsonScan::Utf8Text sink(out);
        JsonScan::decode(s, sink);
        sink.finish();
        QCOMPARE(QByteArray::fromStdString(out), utf8);
        // Qt's own reading, where UTF-8 can say it.
        if (!sink.lone())
            QCOMPARE(QJsonDocument::fromJson('[' + token + ']').array().at(0).toString().toUtf8(), utf8);
    }

private:
    static std::string_view view(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }
};

QTEST_GUILESS_MAIN(TestJsonScan)
#include "tst_json_scan.moc"
