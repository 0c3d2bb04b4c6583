#include "features/snippets/rules/snippet_matcher.h"

#include <QJsonObject>
#include <QTest>

namespace {

Snippet snippet(const QString& trigger, const QString& text = QStringLiteral("x")) { return Snippet{QUuid::createUuid(), trigger, text}; }

/// Feeds each character as one keystroke; the triggers matched, in order.
QStringList typeInto(SnippetMatcher& m, const QString& keys)
{
    QStringList matched;
    for (const QChar c : keys) {
        if (const auto s = m.feed(QString(c)))
            matched << s->trigger;
    }
    return matched;
}

} // namespace

class TstSnippetRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valid_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("valid");
        QTest::newRow("adr") << QStringLiteral(";adr") << true;
        QTest::newRow("digit") << QStringLiteral(";1") << true;
        QTest::newRow("upper") << QStringLiteral(";Adr") << true;
        QTest::newRow("umlaut") << QStringLiteral(";grüsse") << true;
        QTest::newRow("24") << QStringLiteral(";") + QString(23, QLatin1Char('a')) << true;
        QTest::newRow("25") << QStringLiteral(";") + QString(24, QLatin1Char('a')) << false;
        QTest::newRow("prefix only") << QStringLiteral(";") << false;
        QTest::newRow("two prefixes") << QStringLiteral(";;") << false;
        QTest::newRow("only punctuation") << QStringLiteral(";-.") << false;
        QTest::newRow("blank") << QStringLiteral("; a") << false;
        QTest::newRow("tab") << QStringLiteral(";a\tb") << false;
        QTest::newRow("line separator") << QStringLiteral(";a\u2028") << false;
        QTest::newRow("no prefix") << QStringLiteral("adr") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void valid()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, valid);
        QCOMPARE(SnippetRules::isValid(trigger), valid);
    }

    void conflicts()
    {
        const Snippet adr = snippet(QStringLiteral(";adr"));
        const QList<Snippet> list{snippet(QStringLiteral(";mfg")), adr};
        QCOMPARE(SnippetRules::conflict(QStringLiteral(";a"), list), QStringLiteral(";adr"));
        QCOMPARE(SnippetRules::conflict(QStringLiteral(";adresse"), list), QStringLiteral(";adr"));
        QCOMPARE(SnippetRules::conflict(QStringLiteral(";adr"), list), QStringLiteral(";adr"));
        QCOMPARE(SnippetRules::conflict(QStringLiteral(";b"), list), std::nullopt);
        QCOMPARE(SnippetRules::conflict(QStringLiteral(";adr"), list, adr.id), std::nullopt);
    }

    void expand()
    {
        const QDateTime now(QDate(2026, 3, 5), QTime(7, 4), QTimeZone::utc());
        const QString text = QStringLiteral("Heute ist {wochentag}, der {datum}, {zeit} Uhr. {datum} {Datum} {uhr}");
        QCOMPARE(SnippetRules::expand(text, now, QLocale(QStringLiteral("de_CH")), QTimeZone("Europe/Zurich")),
                 QStringLiteral("Heute ist Donnerstag, der 05.03.2026, 08:04 Uhr. 05.03.2026 {Datum} {uhr}"));
        // The zone decides the day, not UTC.
        const QDateTime lateUtc(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc());
        QCOMPARE(SnippetRules::expand(QStringLiteral("{wochentag} {datum} {zeit}"), lateUtc, QLocale(QStringLiteral("de_CH")), QTimeZone("Europe/Zurich")),
                 QStringLiteral("Freitag 06.03.2026 00:30"));
    }

    void matchOnLastKey()
    {
        SnippetMatcher m({snippet(QStringLiteral(";adr")), snippet(QStringLiteral(";mfg"))});
        QCOMPARE(typeInto(m, QStringLiteral("Gruss;ad")), QStringList());
        QCOMPARE(m.feed(QStringLiteral("r"))->trigger, QStringLiteral(";adr"));
        QVERIFY(m.buffer.isEmpty());
        QCOMPARE(typeInto(m, QStringLiteral(";adr;mfg")), (QStringList{";adr", ";mfg"}));
    }

    void longestSuffixWins()
    {
        SnippetMatcher m({snippet(QStringLiteral(";adr")), snippet(QStringLiteral(";x;adr"))});
        QCOMPARE(typeInto(m, QStringLiteral(";x;adr")), QStringList{";x;adr"});
        // Equal lengths: the first in the list.
        SnippetMatcher same({snippet(QStringLiteral(";ab"), QStringLiteral("1")), snippet(QStringLiteral(";ab"), QStringLiteral("2"))});
        QCOMPARE(same.feed(QStringLiteral(";ab"))->text, QStringLiteral("1"));
    }

    void bufferKeepsLast48()
    {
        SnippetMatcher m({snippet(QStringLiteral(";adr"))});
        QCOMPARE(typeInto(m, QString(60, QLatin1Char('z'))), QStringList());
        QCOMPARE(m.buffer, QString(48, QLatin1Char('z')));
        QCOMPARE(typeInto(m, QStringLiteral(";adr")), QStringList{";adr"});
        // A character of two code units is never cut in half.
        m.feed(QString(47, QLatin1Char('z')));
        m.feed(QStringLiteral("\U0001F600"));
        QVERIFY(!m.buffer.at(0).isLowSurrogate());
    }

    void backspace()
    {
        SnippetMatcher m({snippet(QStringLiteral(";adr"))});
        m.backspace();
        QVERIFY(m.buffer.isEmpty());
        QCOMPARE(typeInto(m, QStringLiteral(";adx")), QStringList());
        m.backspace();
        QCOMPARE(typeInto(m, QStringLiteral("r")), QStringList{";adr"});
        m.feed(QStringLiteral("a\U0001F600"));
        m.backspace();
        QCOMPARE(m.buffer, QStringLiteral("a"));
    }

    void fileRecords()
    {
        const Snippet s = snippet(QStringLiteral(";adr"), QStringLiteral("Gasse 1\n8000 Zürich"));
        QCOMPARE(Snippet::fromJson(s.toJson()), s);
        const QJsonObject o = s.toJson().toObject();
        QCOMPARE(o.keys(), (QStringList{"id", "text", "trigger"}));
        QCOMPARE(o.value("id").toString(), s.id.toString(QUuid::WithoutBraces).toUpper());
        for (const char* key : {"id", "trigger", "text"}) {
            QJsonObject without = o;
            without.remove(QLatin1String(key));
            QVERIFY2(!Snippet::fromJson(without), key);
        }
        QJsonObject badId = o;
        badId.insert("id", "kein-uuid");
        QVERIFY(!Snippet::fromJson(badId));
        QJsonObject number = o;
        number.insert("text", 3);
        QVERIFY(!Snippet::fromJson(number));
    }

    void storedListIsChecked()
    {
        QStringList dropped;
        const QList<Snippet> stored{snippet(QStringLiteral(";adr")), snippet(QString()), snippet(QStringLiteral(";a")),
                                    snippet(QStringLiteral("; x")), snippet(QStringLiteral(";mfg")), snippet(QStringLiteral(";adr"))};
        const QList<Snippet> kept = SnippetRules::usable(stored, &dropped);
        QCOMPARE(kept, (QList<Snippet>{stored.at(0), stored.at(4)}));
        QCOMPARE(dropped, (QStringList{"", ";a", "; x", ";adr"}));
    }
};

QTEST_APPLESS_MAIN(TstSnippetRules)
#include "tst_snippet_rules.moc"
