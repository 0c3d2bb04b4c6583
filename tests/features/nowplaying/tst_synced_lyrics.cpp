#include "features/nowplaying/rules/synced_lyrics.h"
#include "kit/clock_format.h"

#include <QTest>
#include <QUrlQuery>

#include <cmath>
#include <limits>

using Line = SyncedLyrics::Line;
using Lines = QList<Line>;

Q_DECLARE_METATYPE(Lines)

namespace QTest {
template<>
char* toString(const Lines& lines)
{
    QStringList out;
    for (const Line& l : lines)
        out << QStringLiteral("%1 «%2»").arg(l.time).arg(l.text);
    return qstrdup(qPrintable(out.join(QStringLiteral(", "))));
}
} // namespace QTest

class TstSyncedLyrics final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsLrc_data()
    {
        QTest::addColumn<QString>("lrc");
        QTest::addColumn<Lines>("lines");
        QTest::newRow("one line") << "[00:12.34]Hello" << Lines{{12.34, "Hello"}};
        QTest::newRow("comma and blanks") << "[01:02,5]  Text  " << Lines{{62.5, "Text"}};
        QTest::newRow("two stamps") << "[00:10.00][00:20.00]Chorus" << Lines{{10, "Chorus"}, {20, "Chorus"}};
        QTest::newRow("empty text") << "[00:05.00]" << Lines{{5, ""}};
        QTest::newRow("blank ends the tags") << "[00:05.00] [00:06.00]x" << Lines{{5, "[00:06.00]x"}};
        QTest::newRow("unclosed tag is text") << "[00:05.00][bad" << Lines{{5, "[bad"}};
        QTest::newRow("bad second tag spoils the line") << "[00:05.00][xx:yy]z\n[00:01]a" << Lines{{1, "a"}};
        QTest::newRow("metadata and odd tags") << "[ar:Someone]\n[offset:+500]\n[00:01:02]x\n[1:]y\n[:30]z\n[00:02]ok"
                                               << Lines{{2, "ok"}};
        QTest::newRow("blank before tag, no tag") << " [00:01]a\nplain\n[00:03]b" << Lines{{3, "b"}};
        QTest::newRow("crlf and blank lines") << "[00:01]a\r\n\r\n[00:02]b\r\n" << Lines{{1, "a"}, {2, "b"}};
        QTest::newRow("other line breaks") << QString::fromUtf8("[00:01]a\u2028[00:02]b\u0085[00:03]c\x0b[00:04]d")
                                           << Lines{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}};
        QTest::newRow("sorted, stable") << "[00:09]late\n[00:03]x\n[00:03]y" << Lines{{3, "x"}, {3, "y"}, {9, "late"}};
        // Not finite numbers are no stamps: they would break the ordering.
        QTest::newRow("nan and inf") << "[nan:00]a\n[00:nan]b\n[inf:1]c\n[00:1e999]d\n[00:04]e" << Lines{{4, "e"}};
        QTest::newRow("no valid tag") << "[ar:x]\nhello" << Lines{};
    }
    void readsLrc()
    {
        QFETCH(QString, lrc);
        QFETCH(Lines, lines);
        const auto lyrics = SyncedLyrics::fromLrc(lrc);
        QCOMPARE(lyrics.has_value(), !lines.isEmpty());
        if (!lyrics)
            return;
        QCOMPARE(lyrics->lines().size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(std::abs(lyrics->lines().at(i).time - lines.at(i).time) < 1e-9, qPrintable(QString::number(i)));
            QCOMPARE(lyrics->lines().at(i).text, lines.at(i).text);
        }
    }

    void findsLineAt_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("text"); // null: no line
        QTest::newRow("before first") << 0.5 << QString();
        QTest::newRow("on a stamp") << 1.0 << "a";
        QTest::newRow("between") << 2.5 << "a";
        QTest::newRow("last of equal stamps") << 3.0 << "c";
        QTest::newRow("after last") << 999.0 << "c";
        QTest::newRow("negative") << -1.0 << QString();
    }
    void findsLineAt()
    {
        QFETCH(double, position);
        QFETCH(QString, text);
        const auto lyrics = SyncedLyrics::fromLrc(QStringLiteral("[00:01]a\n[00:03]b\n[00:03]c"));
        QVERIFY(lyrics);
        const auto line = lyrics->line(position);
        QCOMPARE(line.has_value(), !text.isNull());
        if (line)
            QCOMPARE(line->text, text);
    }

    void buildsRequest_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("query");
        QTest::newRow("all") << "Blue" << 212.5 << "track_name=A%20%26%20B&artist_name=%C3%84rzte&album_name=Blue&duration=213";
        QTest::newRow("rounds down") << "" << 212.4 << "track_name=A%20%26%20B&artist_name=%C3%84rzte&duration=212";
        QTest::newRow("no length") << "" << 0.0 << "track_name=A%20%26%20B&artist_name=%C3%84rzte";
        QTest::newRow("negative length") << "" << -3.0 << "track_name=A%20%26%20B&artist_name=%C3%84rzte";
        QTest::newRow("not a number") << "" << std::numeric_limits<double>::quiet_NaN()
                                      << "track_name=A%20%26%20B&artist_name=%C3%84rzte";
    }
    void buildsRequest()
    {
        QFETCH(QString, album);
        QFETCH(double, duration);
        QFETCH(QString, query);
        const auto url = SyncedLyrics::requestURL(QStringLiteral("A & B"), QStringLiteral("Ärzte"), album, duration);
        QVERIFY(url);
        QCOMPARE(url->scheme(), QStringLiteral("https"));
        QCOMPARE(url->path(), QStringLiteral("/api/get"));
        QCOMPARE(url->query(QUrl::FullyEncoded), query);
        // The values read back as they were given.
        QCOMPARE(QUrlQuery(*url).queryItemValue(QStringLiteral("track_name"), QUrl::FullyDecoded), QStringLiteral("A & B"));
    }

    void readsAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("lines"); // 0: none
        QTest::newRow("synced") << QByteArray(R"({"plainLyrics":"x","syncedLyrics":"[00:01]a\n[00:02]b"})") << 2;
        QTest::newRow("plain only") << QByteArray(R"({"plainLyrics":"x","syncedLyrics":null})") << 0;
        QTest::newRow("empty") << QByteArray(R"({"syncedLyrics":""})") << 0;
        QTest::newRow("wrong type") << QByteArray(R"({"syncedLyrics":5})") << 0;
        QTest::newRow("no tags") << QByteArray(R"({"syncedLyrics":"just words"})") << 0;
        QTest::newRow("array") << QByteArray(R"([{"syncedLyrics":"[00:01]a"}])") << 0;
        QTest::newRow("not json") << QByteArray("<html>") << 0;
    }
    void readsAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, lines);
        const auto lyrics = SyncedLyrics::parseResponse(body);
        QCOMPARE(lyrics ? int(lyrics->lines().size()) : 0, lines);
    }

    void formatsClock_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounds up") << 0.2 << "0:01";
        QTest::newRow("under an hour") << 3599.5 << "1:00:00";
        QTest::newRow("a day and more") << 90000.0 << "25:00:00";
        QTest::newRow("negative") << -5.0 << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    }
    void formatsClock()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(Clock::format(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TstSyncedLyrics)
#include "tst_synced_lyrics.moc"
