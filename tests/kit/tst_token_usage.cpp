// Token counts of a coding-agent transcript and their short German form.

#include "kit/token_usage.h"

#include <QFile>
#include <QTest>

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing: %s", name);
    return file.readAll();
}

} // namespace

class TstTokenUsage final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokenUsageOfTranscript()
    {
        // A tail of a real-shaped transcript: a cut-off first line, streamed
        // answers that repeat their message id, and a user line with usage.
        const TokenUsage u = TokenUsage::parse(fixture("transcript.jsonl"));
        QCOMPARE(u.input, 10);
        QCOMPARE(u.output, 275);
        QCOMPARE(u.cacheRead, 27200);
        QCOMPARE(u.cacheWrite, 1500);
        QCOMPARE(u.messages, 2);
        QCOMPARE(u.total(), 28985);
    }

    void tokenUsageRules_data()
    {
        QTest::addColumn<QByteArray>("transcript");
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("output");
        QTest::addColumn<qint64>("messages");

        QTest::newRow("same id three times: last wins")
            << QByteArray(R"({"type":"assistant","message":{"id":"m","usage":{"input_tokens":5}}}
{"type":"assistant","message":{"id":"m","usage":{"input_tokens":7}}}
{"type":"assistant","message":{"id":"m","usage":{"input_tokens":9}}})")
            << qint64(9) << qint64(0) << qint64(1);
        QTest::newRow("no ids count apart")
            << QByteArray(R"({"type":"assistant","message":{"usage":{"output_tokens":4}}}
{"type":"assistant","message":{"usage":{"output_tokens":4}}})")
            << qint64(0) << qint64(8) << qint64(2);
        QTest::newRow("id a0 is not a line without id")
            << QByteArray(R"({"type":"assistant","message":{"usage":{"output_tokens":4}}}
{"type":"assistant","message":{"id":"a0","usage":{"output_tokens":3}}})")
            << qint64(0) << qint64(7) << qint64(2);
        QTest::newRow("user line counts nothing")
            << QByteArray(R"({"type":"user","message":{"id":"u","usage":{"input_tokens":5}}})") << qint64(0)
            << qint64(0) << qint64(0);
        QTest::newRow("fraction adds 0")
            << QByteArray(R"({"type":"assistant","message":{"id":"m","usage":{"input_tokens":1.5,"output_tokens":2}}})")
            << qint64(0) << qint64(2) << qint64(1);
        QTest::newRow("escaped type still counts")
            << QByteArray(R"({"type":"\u0061ssistant","message":{"id":"m","usage":{"input_tokens":3}}})")
            << qint64(3) << qint64(0) << qint64(1);
        QTest::newRow("garbage and blank lines") << QByteArray("\n\nnot json\n{\"type\":\n") << qint64(0) << qint64(0)
                                                 << qint64(0);
    }
    void tokenUsageRules()
    {
        QFETCH(QByteArray, transcript);
        QFETCH(qint64, input);
        QFETCH(qint64, output);
        QFETCH(qint64, messages);
        const TokenUsage u = TokenUsage::parse(transcript);
        QCOMPARE(u.input, input);
        QCOMPARE(u.output, output);
        QCOMPARE(u.messages, messages);
    }

    void tokenFormat_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("negative") << qint64(-5) << "-5";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1.0 Tsd.";
        QTest::newRow("12345") << qint64(12345) << "12.3 Tsd.";
        QTest::newRow("999949") << qint64(999949) << "999.9 Tsd.";
        QTest::newRow("999999 rounds into millions") << qint64(999999) << "1.0 Mio.";
        QTest::newRow("1000000") << qint64(1000000) << "1.0 Mio.";
        QTest::newRow("2345678") << qint64(2345678) << "2.3 Mio.";
    }
    void tokenFormat()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(TokenUsage::format(count), text);
    }
};

QTEST_GUILESS_MAIN(TstTokenUsage)
#include "tst_token_usage.moc"
