// Line diff, session records, history and plain-text display.

#include "features/agent/rules/agent_history.h"
#include "features/agent/rules/agent_model.h"
#include "features/agent/rules/line_diff.h"
#include "kit/plain_text.h"

#include "kit/json_codec.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

using LineDiff::Line;
using Lines = QList<Line>;
Q_DECLARE_METATYPE(Lines)

namespace {

QDateTime at(int seconds)
{
    return QDateTime(QDate(2026, 3, 1), QTime(17, 0), QTimeZone::utc()).addSecs(seconds);
}

AgentHistoryEntry entryNamed(const QString& prompt)
{
    AgentSession s(QStringLiteral("s"), QStringLiteral("/home/anna/shop"), at(0));
    s.prompt = prompt;
    return AgentHistoryEntry(s, at(10));
}

/// The plain longest-common-subsequence table and its walk from the front:
/// the definition the line diff has to match, line for line.
Lines tableWalk(const QString& oldText, const QString& newText, int cap)
{
    const auto split = [cap](const QString& text) {
        QStringList all = text.split(QLatin1Char('\n'));
        return cap <= 0 ? QStringList() : all.mid(0, cap);
    };
    const QStringList a = split(oldText);
    const QStringList b = split(newText);
    Lines out;
    if (a.size() == 1 && a.front().isEmpty()) {
        for (const QString& line : b)
            out.append(Line::added(line));
        return out;
    }
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    std::vector<std::vector<int>> t(static_cast<size_t>(m + 1), std::vector<int>(static_cast<size_t>(n + 1), 0));
    for (qsizetype i = m - 1; i >= 0; --i)
        for (qsizetype j = n - 1; j >= 0; --j)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            out.append(Line::same(a[i++]));
            ++j;
        } else if (t[i + 1][j] >= t[i][j + 1]) {
            out.append(Line::removed(a[i++]));
        } else {
            out.append(Line::added(b[j++]));
        }
    }
    for (; i < m; ++i)
        out.append(Line::removed(a[i]));
    for (; j < n; ++j)
        out.append(Line::added(b[j]));
    return out;
}

QString numbered(const QString& prefix, int from, int to)
{
    QStringList lines;
    for (int i = from; i < to; ++i)
        lines << prefix + QString::number(i);
    return lines.join(QLatin1Char('\n'));
}

QString repeated(const QStringList& pattern, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << pattern.at(i % pattern.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestAgentRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineDiff_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("cap");
        QTest::addColumn<Lines>("expected");

        QTest::newRow("equal") << "a\nb" << "a\nb" << 600 << Lines{Line::same("a"), Line::same("b")};
        QTest::newRow("new file") << "" << "x\ny" << 600 << Lines{Line::added("x"), Line::added("y")};
        QTest::newRow("emptied") << "x\ny" << "" << 600
                                 << Lines{Line::removed("x"), Line::removed("y"), Line::added("")};
        QTest::newRow("replaced line: old first") << "x\ny\nz" << "x\nq\nz" << 600
                                                  << Lines{Line::same("x"), Line::removed("y"), Line::added("q"),
                                                           Line::same("z")};
        QTest::newRow("cap cuts both") << "x\ny\nz" << "x\ny" << 2 << Lines{Line::same("x"), Line::same("y")};
        QTest::newRow("cap zero") << "x" << "y" << 0 << Lines{};
        QTest::newRow("trailing line feed") << "a\nb\n" << "a\nb" << 600
                                            << Lines{Line::same("a"), Line::same("b"), Line::removed("")};
        QTest::newRow("insert in middle") << "a\nc" << "a\nb\nc" << 600
                                          << Lines{Line::same("a"), Line::added("b"), Line::same("c")};
    }
    void lineDiff()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, cap);
        QFETCH(Lines, expected);
        QCOMPARE(LineDiff::lines(oldText, newText, cap), expected);
    }

    void lineDiffRebuildsBothTexts()
    {
        // Whatever the alignment, the kept and removed lines give the old
        // text and the kept and added lines the new one.
        QStringList a, b;
        for (int i = 0; i < 300; ++i) {
            a << QString::number(i % 7) + QStringLiteral("-") + QString::number(i % 13);
            b << QString::number(i % 5) + QStringLiteral("-") + QString::number(i % 13);
        }
        const Lines diff = LineDiff::lines(a.join('\n'), b.join('\n'), 600);
        QStringList rebuiltOld, rebuiltNew;
        for (const Line& l : diff) {
            if (l.kind != Line::Kind::added)
                rebuiltOld << l.text;
            if (l.kind != Line::Kind::removed)
                rebuiltNew << l.text;
        }
        QCOMPARE(rebuiltOld, a);
        QCOMPARE(rebuiltNew, b);
    }

    void lineDiffMatchesTheTable_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("cap");

        const QString body = numbered("line ", 0, 600);
        QTest::newRow("all equal") << body << body << 600;
        QTest::newRow("all different") << numbered("old ", 0, 600) << numbered("new ", 0, 600) << 600;
        QTest::newRow("all different, lopsided") << numbered("old ", 0, 40) << numbered("new ", 0, 600) << 600;
        QTest::newRow("first line moved to the end")
            << body << numbered("line ", 1, 600) + "\nline 0" << 600;
        QTest::newRow("last line moved to the front")
            << body << "line 599\n" + numbered("line ", 0, 599) << 600;
        QTest::newRow("middle line moved far")
            << numbered("l", 0, 300) << numbered("l", 0, 40) + "\n" + numbered("l", 41, 260) + "\nl40\n"
                   + numbered("l", 260, 300)
            << 600;
        QTest::newRow("halves swapped") << numbered("l", 0, 200) << numbered("l", 100, 200) + "\n" + numbered("l", 0, 100)
                                        << 600;
        QTest::newRow("long common run, edits at both ends")
            << "a\nb\n" + body + "\nc" << "x\n" + body + "\ny\nz" << 600;
        QTest::newRow("long common runs, edit every 50")
            << body
            << [] {
                   QStringList l = numbered("line ", 0, 600).split('\n');
                   for (int i = 25; i < 600; i += 50)
                       l[i] += " changed";
                   return l.join('\n');
               }()
            << 600;
        QTest::newRow("one repeated line, one fewer") << repeated({"x"}, 300) << repeated({"x"}, 299) << 600;
        QTest::newRow("one repeated line, one more") << repeated({"x"}, 3) << repeated({"x"}, 4) << 600;
        QTest::newRow("alternating, shifted") << repeated({"a", "b"}, 400) << repeated({"b", "a"}, 400) << 600;
        QTest::newRow("repeated blocks") << repeated({"{", "x", "}", ""}, 500) << repeated({"{", "y", "}", "", "x"}, 500)
                                         << 600;
        QTest::newRow("blank lines against text") << repeated({""}, 50) << repeated({"", "t"}, 60) << 600;
        QTest::newRow("cap cuts long texts") << numbered("l", 0, 900) << numbered("l", 5, 905) << 600;
        QTest::newRow("cap of one") << "a\nb" << "b\na" << 1;
        QTest::newRow("cap of three, different") << "a\nb\nc\nd" << "x\ny\nz\nw" << 3;
        QTest::newRow("cap zero") << "a" << "a" << 0;
        QTest::newRow("both empty") << "" << "" << 600;
        QTest::newRow("old empty line against lines") << "\n" << "a\n\nb" << 600;
        QTest::newRow("emptied") << body << "" << 600;
        QTest::newRow("trailing line feeds") << "a\n\n" << "\na\n" << 600;
    }
    void lineDiffMatchesTheTable()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, cap);
        QCOMPARE(LineDiff::lines(oldText, newText, cap), tableWalk(oldText, newText, cap));
    }

    void lineDiffMatchesTheTableOnRandomTexts()
    {
        // Few distinct lines give many equally long alignments, which is
        // where the choice between them shows.
        QRandomGenerator rng(15);
        for (int round = 0; round < 3000; ++round) {
            const int alphabet = 1 + rng.bounded(5);
            const int longest = round % 10 == 0 ? 300 : 40;
            const auto text = [&] {
                QStringList lines;
                const int count = rng.bounded(longest + 1);
                for (int i = 0; i < count; ++i)
                    lines << QString(QChar('a' + rng.bounded(alphabet)));
                return lines.join('\n');
            };
            const QString oldText = text();
            const QString newText = round % 3 == 0 ? text() : oldText.left(rng.bounded(oldText.size() + 1)) + "\nq\n"
                    + text();
            const int cap = round % 7 == 0 ? rng.bounded(20) : 600;
            const Lines expected = tableWalk(oldText, newText, cap);
            const Lines got = LineDiff::lines(oldText, newText, cap);
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("round %1 differs: old %2, new %3, cap %4")
                                     .arg(round)
                                     .arg(QString(oldText).replace('\n', '|'), QString(newText).replace('\n', '|'))
                                     .arg(cap)));
        }
    }

    void lineDiffMatchesTheTableWithLinesOfOneSide()
    {
        // Lines that only one text has never pair up and are left out of
        // the search; the listing must not show it.
        QRandomGenerator rng(53);
        for (int round = 0; round < 500; ++round) {
            const int shared = 1 + rng.bounded(4);
            const auto text = [&](char own) {
                QStringList lines;
                const int count = rng.bounded(60);
                for (int i = 0; i < count; ++i)
                    lines << (rng.bounded(3) == 0 ? QString(QChar(own)) + QString::number(rng.bounded(40))
                                                  : QString(QChar('a' + rng.bounded(shared))));
                return lines.join('\n');
            };
            const QString oldText = text('o');
            const QString newText = text('n');
            QCOMPARE(LineDiff::lines(oldText, newText, 600), tableWalk(oldText, newText, 600));
        }
    }

    void sessionJsonRoundTrip()
    {
        AgentSession s(QStringLiteral("abc"), QStringLiteral("/home/anna/shop"), at(0));
        QCOMPARE(s.projectName(), QStringLiteral("shop"));
        QCOMPARE(AgentSession(QStringLiteral("x"), QString(), at(0)).projectName(), QStringLiteral("Claude Code"));
        QCOMPARE(s.status, AgentSession::Status::working);
        QCOMPARE(s.started, s.updated);

        const QJsonObject bare = s.toJson().toObject();
        QVERIFY(!bare.contains(QStringLiteral("turnStart")));
        QVERIFY(!bare.contains(QStringLiteral("lastTurn")));
        QVERIFY(!bare.contains(QStringLiteral("transcriptPath")));
        QCOMPARE(AgentSession::fromJson(bare), s);

        s.steps.append(AgentStep(at(1), AgentStep::Kind::read, QStringLiteral("Liest a.ts"), QString()));
        s.files.append(FileChange{QStringLiteral("/home/anna/shop/a.ts"), 2, QStringLiteral("a"), QStringLiteral("b")});
        s.lastTurn = 95;
        s.turnStart = at(3);
        s.transcriptPath = QStringLiteral("/t.jsonl");
        QCOMPARE(AgentSession::fromJson(s.toJson()), s);

        QJsonObject noTurns = bare;
        noTurns.remove(QStringLiteral("turns"));
        QVERIFY(!AgentSession::fromJson(noTurns));
        QJsonObject badStatus = bare;
        badStatus.insert(QStringLiteral("status"), QStringLiteral("Working"));
        QVERIFY(!AgentSession::fromJson(badStatus));

        const AgentStep one(at(1), AgentStep::Kind::done, QStringLiteral("Fertig"), QString());
        const AgentStep two(at(1), AgentStep::Kind::done, QStringLiteral("Fertig"), QString());
        QVERIFY(one != two);
        QCOMPARE(one.symbol(), QStringLiteral("checkmark.circle"));
        QCOMPARE(AgentStep::symbolOf(AgentStep::Kind::read), QStringLiteral("doc.text"));
    }

    void historyEntryFromSession()
    {
        AgentSession s(QStringLiteral("abc"), QString(), at(0));
        s.prompt = QStringLiteral("Tests reparieren");
        s.files = {FileChange{QStringLiteral("/a/index.ts"), 1, {}, {}},
                   FileChange{QStringLiteral("/b/index.ts"), 1, {}, {}}};
        s.usage.input = 10;
        s.usage.output = 20;
        s.usage.cacheRead = 30;
        s.usage.cacheWrite = 40;
        s.usage.messages = 5;
        const AgentHistoryEntry e(s, at(60));
        QCOMPARE(e.project, QStringLiteral("Claude Code"));
        QCOMPARE(e.duration, 0.0);
        QCOMPARE(e.files, (QStringList{QStringLiteral("index.ts"), QStringLiteral("index.ts")}));
        QCOMPARE(e.tokens, 100);
        QCOMPARE(e.sessionID, QStringLiteral("abc"));
    }

    void historyLimit()
    {
        QList<AgentHistoryEntry> list;
        list = AgentHistory::adding(entryNamed(QStringLiteral("first")), list);
        QCOMPARE(list.size(), 1);
        for (int i = 1; i < 200; ++i)
            list = AgentHistory::adding(entryNamed(QString::number(i)), list);
        QCOMPARE(list.size(), 200);
        const auto newest = entryNamed(QStringLiteral("newest"));
        list = AgentHistory::adding(newest, list);
        QCOMPARE(list.size(), 200);
        QCOMPARE(list.first(), newest);
        QCOMPARE(list.last().prompt, QStringLiteral("1"));
    }

    void historyFileFormat()
    {
        AgentSession s(QStringLiteral("abc"), QStringLiteral("/home/anna/shop"), at(0));
        s.lastTurn = 125.5;
        AgentHistoryEntry e(s, at(45));
        const QJsonObject o = e.toJson().toObject();
        QCOMPARE(o.keys(), (QStringList{"date", "duration", "files", "id", "project", "prompt", "sessionID", "tokens"}));
        QCOMPARE(o.value("date").toString(), QStringLiteral("2026-03-01T17:00:45Z"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(o.value("id").toString())
                    .hasMatch());
        QCOMPARE(AgentHistoryEntry::fromJson(o), e);

        QJsonObject extra = o;
        extra.insert(QStringLiteral("colour"), QStringLiteral("red"));
        QCOMPARE(AgentHistoryEntry::fromJson(extra), e);
        QJsonObject missing = o;
        missing.remove(QStringLiteral("tokens"));
        QVERIFY(!AgentHistoryEntry::fromJson(missing));
        // One malformed entry makes the whole list unreadable.
        const QJsonArray list{o, missing};
        QVERIFY(!JsonCodec<QList<AgentHistoryEntry>>::decode(list));
    }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("45") << 45.0 << "45 Sek.";
        QTest::newRow("negative") << -3.0 << "-3 Sek.";
        QTest::newRow("59.4") << 59.4 << "59 Sek.";
        QTest::newRow("59.5") << 59.5 << "1 Min. 0 Sek.";
        QTest::newRow("125") << 125.0 << "2 Min. 5 Sek.";
        QTest::newRow("3599") << 3599.0 << "59 Min. 59 Sek.";
        QTest::newRow("3725") << 3725.0 << "1 Std. 2 Min.";
        QTest::newRow("7200") << 7200.0 << "2 Std. 0 Min.";
    }
    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(AgentHistory::durationText(seconds), text);
    }

    void isLong()
    {
        QVERIFY(!AgentHistory::isLong(std::nullopt));
        QVERIFY(!AgentHistory::isLong(119.9));
        QVERIFY(AgentHistory::isLong(120));
    }

    void visibleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain stays") << "ls -la ~/ÄÖü 🚀" << "ls -la ~/ÄÖü 🚀";
        QTest::newRow("line feed and tab stay") << "a\n\tb" << "a\n\tb";
        QTest::newRow("carriage return") << QStringLiteral("echo ok\rrm -rf ~") << QStringLiteral("echo ok␍rm -rf ~");
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[2K") << QStringLiteral("␛[2K");
        QTest::newRow("nul and del") << QString(QChar(0)) + QChar(0x7f) << QStringLiteral("␀␡");
        QTest::newRow("right-to-left override") << QStringLiteral("rm -rf /\u202E#txt.") << QStringLiteral("rm -rf /⟨U+202E⟩#txt.");
        QTest::newRow("isolates and marks") << QStringLiteral("a\u2066b\u2069\u200Fc")
                                            << QStringLiteral("a⟨U+2066⟩b⟨U+2069⟩⟨U+200F⟩c");
        QTest::newRow("zero width and bom") << QStringLiteral("cu\u200Brl\uFEFF") << QStringLiteral("cu⟨U+200B⟩rl⟨U+FEFF⟩");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a⟨U+2028⟩b");
        QTest::newRow("c1 control") << QStringLiteral("a\u009Bb") << QStringLiteral("a⟨U+009B⟩b");
        // Bytes are decoded before they are shown: an escape or a C1 control
        // in an overlong or broken encoding is no character at all.
        QTest::newRow("overlong escape") << QString::fromUtf8("a\xC0\x9B[2J") << QStringLiteral("a\uFFFD\uFFFD[2J");
        QTest::newRow("c1 control without its lead byte") << QString::fromUtf8("a\x9B" "31m") << QStringLiteral("a\uFFFD31m");
        QTest::newRow("tag character") << QString::fromUcs4(U"x\U000E0041y") << QStringLiteral("x⟨U+E0041⟩y");
    }
    void visibleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PlainText::visible(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestAgentRules)
#include "tst_agent_rules.moc"
