#include "kit/meeting_note.h"

#include <QJsonObject>
#include <QTest>

#include <ctime>

class TestMeetingNote : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Zurich");
        tzset();
    }

    void freshPart_data()
    {
        QTest::addColumn<QString>("recognised");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("fresh");
        QTest::newRow("blanks, nothing written") << "  Hallo Welt \n" << "" << "Hallo Welt";
        QTest::newRow("continuation") << "Hallo Welt wie geht es" << "Hallo Welt" << "wie geht es";
        QTest::newRow("same text") << "Hallo Welt" << "Hallo Welt" << "";
        QTest::newRow("shorter") << "Hallo" << "Hallo Welt" << "Hallo";
        QTest::newRow("revised") << "Hallo Wald" << "Hallo Welt" << "Hallo Wald";
        QTest::newRow("by characters") << "Hallo Weltmeister" << "Hallo Welt" << "meister";
        QTest::newRow("case breaks it") << "hallo welt, ja" << "Hallo Welt" << "hallo welt, ja";
    }
    void freshPart()
    {
        QFETCH(QString, recognised);
        QFETCH(QString, written);
        QFETCH(QString, fresh);
        QCOMPARE(SpokenText::fresh(recognised, written), fresh);
    }

    void stamps_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("0.4 s") << 0.4 << "[00:00] ";
        QTest::newRow("half up") << 59.5 << "[01:00] ";
        QTest::newRow("minutes unbounded") << 3599.6 << "[60:00] ";
        QTest::newRow("no hour field") << 7325.0 << "[122:05] ";
        // Found by the fuzzer: a recovery file may hold any number.
        QTest::newRow("before the start") << -5.0 << "[00:00] ";
        QTest::newRow("beyond any meeting") << 6.5e66 << "[60000000000:00] ";
    }
    void stamps()
    {
        QFETCH(double, offset);
        QFETCH(QString, stamp);
        QCOMPARE(MeetingNote::stamp(offset), stamp);
    }

    void markdownDocument()
    {
        const QDateTime start(QDate(2026, 3, 3), QTime(9, 5), QTimeZone("Europe/Zurich"));
        const QString head = QStringLiteral("# Besprechung\n\n3. März 2026 um 09:05\n\n");
        QCOMPARE(MeetingNote::markdown(QStringLiteral("Besprechung"), start, {}), head);
        QCOMPARE(MeetingNote::markdown(QStringLiteral("Besprechung"), start, {{3, QStringLiteral("Ich"), QString()}}), head);
        const QList<TranscriptLine> lines{{1.2, QStringLiteral("Ich"), QStringLiteral("Guten Morgen")},
                                          {2, QStringLiteral("Andere"), QString()},
                                          {61.7, QStringLiteral("Andere"), QStringLiteral("  <b>&</b> ")}};
        QCOMPARE(MeetingNote::markdown(QStringLiteral("Besprechung"), start, lines),
                 head + QStringLiteral("[00:01] Ich: Guten Morgen\n\n[01:02] Andere:   <b>&</b> \n\n"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("name");
        const QDateTime instant(QDate(2026, 3, 3), QTime(8, 5), QTimeZone(QByteArray("UTC")));
        QTest::newRow("Zurich") << instant << QByteArray("Europe/Zurich") << "Besprechung 2026-03-03 09.05.md";
        QTest::newRow("New York") << instant << QByteArray("America/New_York") << "Besprechung 2026-03-03 03.05.md";
        QTest::newRow("Tokyo") << instant << QByteArray("Asia/Tokyo") << "Besprechung 2026-03-03 17.05.md";
        QTest::newRow("23:59 keeps its day") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), QTimeZone("Europe/Zurich"))
                                             << QByteArray("Europe/Zurich") << "Besprechung 2026-12-31 23.59.md";
    }
    void fileNames()
    {
        QFETCH(QDateTime, start);
        QFETCH(QByteArray, zone);
        QFETCH(QString, name);
        QCOMPARE(MeetingNote::fileName(start, QTimeZone(zone)), name);
    }

    void htmlNoteEscapes()
    {
        const QDateTime start(QDate(2026, 3, 3), QTime(9, 5), QTimeZone("Europe/Zurich"));
        const QString note = MeetingNote::html(QStringLiteral("A&B"), start,
                                               {{1, QStringLiteral("<Ich>"), QStringLiteral("x > y & \"z\" \\")},
                                                {2, QStringLiteral("Andere"), QString()}});
        QCOMPARE(note, QStringLiteral("<h1>A&amp;B 03.03.26 09:05</h1><p><b>&lt;Ich&gt;:</b> x &gt; y &amp; \"z\" \\</p>"
                                      "<p><b>Andere:</b> </p>"));
    }

    void lineJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("all keys, extra ignored")
            << QJsonObject{{"offset", 1.5}, {"speaker", "Ich"}, {"text", "Hallo"}, {"x", 1}} << true;
        QTest::newRow("no speaker") << QJsonObject{{"offset", 1.5}, {"text", "Hallo"}} << false;
        QTest::newRow("offset as text") << QJsonObject{{"offset", "1.5"}, {"speaker", "Ich"}, {"text", "Hallo"}} << false;
    }
    void lineJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, valid);
        const auto line = TranscriptLine::fromJson(json);
        QCOMPARE(line.has_value(), valid);
        if (line) {
            QCOMPARE(*line, (TranscriptLine{1.5, QStringLiteral("Ich"), QStringLiteral("Hallo")}));
            QCOMPARE(TranscriptLine::fromJson(line->toJson()), line);
        }
    }

    void recoveryKeepsWhatWasWritten()
    {
        const QDateTime start(QDate(2026, 3, 3), QTime(9, 5, 7, 250), QTimeZone("Europe/Zurich"));
        const TranscriptLine a{1, QStringLiteral("Ich"), QStringLiteral("Eins")};
        const TranscriptLine b{2.5, QStringLiteral("Andere"), QStringLiteral("Zwei")};
        QByteArray file = MeetingNote::recoveryHeader(start) + MeetingNote::recoveryLine(a) + MeetingNote::recoveryLine(b);
        // A crash in the middle of the last write.
        file += MeetingNote::recoveryLine(a).left(12);
        const auto recovered = MeetingNote::parseRecovery(file);
        QVERIFY(recovered);
        QCOMPARE(recovered->start, start);
        QCOMPARE(recovered->lines, (QList<TranscriptLine>{a, b}));
        QVERIFY(!MeetingNote::parseRecovery("{\"offset\":1}\n"));
        QVERIFY(!MeetingNote::parseRecovery(""));
    }
};

QTEST_GUILESS_MAIN(TestMeetingNote)
#include "tst_meeting_note.moc"
