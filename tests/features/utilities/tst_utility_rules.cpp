#include "features/utilities/rules/clean_link.h"
#include "features/utilities/rules/inline_markdown.h"
#include "features/utilities/rules/listening_ports.h"
#include "features/utilities/rules/proc_sockets.h"
#include "features/utilities/rules/scratch_note.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QTest>

class TestUtilityRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleansLinks_data();
    void cleansLinks();
    void refusesNonLinks_data();
    void refusesNonLinks();
    void cleaningIsIdempotent();
    void strictPercentDecoding_data();
    void strictPercentDecoding();
    void portsParse_data();
    void portsParse();
    void procTableLines();
    void procDescriptorsAndStat_data();
    void procDescriptorsAndStat();
    void procJoinMatchesListing();
    void noteRecords();
    void previewMarkdown_data();
    void previewMarkdown();
};

void TestUtilityRules::cleansLinks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utm goes, id stays") << "https://example.com/?utm_source=mail&id=1" << "https://example.com/?id=1";
    QTest::newRow("only tracking: ? goes, fragment stays")
        << "https://example.com/a?fbclid=XYZ#top" << "https://example.com/a#top";
    QTest::newRow("case-insensitive names") << "https://e.com/?UTM_Source=a&FbClid=b&x=1" << "https://e.com/?x=1";
    QTest::newRow("percent-encoded name") << "https://e.com/?%75tm_source=a&x=1" << "https://e.com/?x=1";
    QTest::newRow("near-miss names stay") << "https://e.com/?utm=1&utmsource=2&my_utm_x=3"
                                          << "https://e.com/?utm=1&utmsource=2&my_utm_x=3";
    QTest::newRow("empty parameters keep separators") << "https://e.com/?a=1&&utm_x=2" << "https://e.com/?a=1&";
    QTest::newRow("empty query unchanged") << "https://e.com/path?" << "https://e.com/path?";
    QTest::newRow("? inside fragment") << "https://e.com/#a?utm_source=x" << "https://e.com/#a?utm_source=x";
    QTest::newRow("upper-case scheme kept") << "HTTPS://E.com/P?gclid=1&q=a+b%20c" << "HTTPS://E.com/P?q=a+b%20c";
    QTest::newRow("trimmed even when clean") << "  \nhttps://e.com/x\n" << "https://e.com/x";
    QTest::newRow("sig kept") << "https://e.com/?sig=1&fbclid=2" << "https://e.com/?sig=1&fbclid=2";
    QTest::newRow("token kept") << "https://e.com/?token=1&utm_a=2" << "https://e.com/?token=1&utm_a=2";
    QTest::newRow("signed S3 link kept")
        << "https://bucket.s3.amazonaws.com/k?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Signature=ab12&utm_source=x"
        << "https://bucket.s3.amazonaws.com/k?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Signature=ab12&utm_source=x";
    QTest::newRow("signed GCS link kept") << "https://storage.googleapis.com/b/o?x-goog-credential=a&gclid=1"
                                          << "https://storage.googleapis.com/b/o?x-goog-credential=a&gclid=1";
    QTest::newRow("order, values and escapes kept")
        << "http://e.com/s?b=2&utm_medium=x&a=%2F+1&mc_eid=9&c" << "http://e.com/s?b=2&a=%2F+1&c";
    QTest::newRow("undecodable name counts as empty") << "https://e.com/?%C3=1&utm_x=2" << "https://e.com/?%C3=1";
}

void TestUtilityRules::cleansLinks()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(CleanLink::clean(input), std::optional<QString>(expected));
}

void TestUtilityRules::refusesNonLinks_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("credentials") << "https://user:pw@e.com/?utm_source=x";
    QTest::newRow("empty user info") << "https://@e.com/?utm_source=x";
    QTest::newRow("mail") << "mailto:a@e.com?utm_source=x";
    QTest::newRow("ftp") << "ftp://e.com/?utm_source=x";
    QTest::newRow("no scheme") << "e.com/?utm_source=x";
    QTest::newRow("space inside") << "https://e.com/a b?utm_source=x";
    QTest::newRow("prose") << "Schau mal hier";
    QTest::newRow("malformed escape") << "https://e.com/?%zz=1&utm_x=2";
    QTest::newRow("empty") << "";
    QTest::newRow("over 64 KiB") << "https://e.com/?utm_source=x&a=" + QString(CleanLink::maxLength, u'a');
}

void TestUtilityRules::refusesNonLinks()
{
    QFETCH(QString, input);
    QCOMPARE(CleanLink::clean(input), std::nullopt);
}

void TestUtilityRules::cleaningIsIdempotent()
{
    const QStringList links{"https://e.com/?a=1&&utm_x=2", "https://e.com/?%75tm_a=1&fbclid=2#f?x",
                            " https://e.com/?igsh=1 "};
    for (const QString& link : links) {
        const auto once = CleanLink::clean(link);
        QVERIFY(once);
        QCOMPARE(CleanLink::clean(*once), once);
    }
}

void TestUtilityRules::strictPercentDecoding_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("plain") << "utm_a" << std::optional<QString>("utm_a");
    QTest::newRow("escape") << "%75tm" << std::optional<QString>("utm");
    QTest::newRow("utf-8") << "%C3%A4" << std::optional<QString>(QStringLiteral("ä"));
    QTest::newRow("cut escape") << "ab%7" << std::optional<QString>();
    QTest::newRow("non-hex") << "%g1" << std::optional<QString>();
    QTest::newRow("invalid utf-8") << "%C3" << std::optional<QString>();
}

void TestUtilityRules::strictPercentDecoding()
{
    QFETCH(QString, input);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(CleanLink::percentDecoded(input), expected);
}

void TestUtilityRules::portsParse_data()
{
    using S = ListeningPorts::Server;
    QTest::addColumn<QString>("output");
    QTest::addColumn<QList<S>>("expected");
    QTest::newRow("empty") << "\n\n" << QList<S>{};
    QTest::newRow("one server") << "p123\ncnode\nf21\nn*:3000\n" << QList<S>{{123, "node", 3000}};
    QTest::newRow("v4 and v6 wildcard once") << "p5\ncpy\nn*:80\nn[::]:80\n" << QList<S>{{5, "py", 80}};
    QTest::newRow("ports ascending") << "p5\ncpy\nn[::1]:9000\nn127.0.0.1:81\n"
                                     << QList<S>{{5, "py", 81}, {5, "py", 9000}};
    QTest::newRow("n before p and c") << "n*:7\n" << QList<S>{{0, "", 7}};
    QTest::newRow("bad pid still counts") << "p12\ncx\npabc\nn*:1\np\nn*:2\np-5\nn*:3\n"
                                          << QList<S>{{0, "x", 1}, {0, "x", 2}, {-5, "x", 3}};
    QTest::newRow("unusable n lines") << "p1\ncx\nn*:*\nnnocolon\nn*:http\nn*:\n" << QList<S>{};
    QTest::newRow("command whole, carried over")
        << "p1\ncmy tool: x\nn*:5\np2\nn*:6\n" << QList<S>{{1, "my tool: x", 5}, {2, "my tool: x", 6}};
    QTest::newRow("lsof as Debian prints it")
        << "p32130\ncpython3\nn127.0.0.1:44097\nn[::1]:56587\nn*:44887\n"
        << QList<S>{{32130, "python3", 44097}, {32130, "python3", 44887}, {32130, "python3", 56587}};
}

void TestUtilityRules::portsParse()
{
    QFETCH(QString, output);
    QFETCH(QList<ListeningPorts::Server>, expected);
    QCOMPARE(ListeningPorts::parse(output), expected);
}

void TestUtilityRules::procTableLines()
{
    // Header, a v4 listener on 127.0.0.1:8000, an established connection, a
    // v6 listener on [::]:443, a listener no process holds (inode 0) and
    // cut or foreign lines.
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 41234 1 0\n"
        "   1: 0100007F:1F40 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000        0 41299 1 0\n"
        "   2: 00000000000000000000000000000000:01BB 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000     0        0 777 1\n"
        "   3: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 0 1\n"
        "   4: 0100007F:ZZZZ 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5 1\n"
        "   5: 0100007F:1F41 00000000:0000 0A\n"
        "garbage\n";
    const QList<ProcSockets::Listener> expected{{41234, 8000}, {777, 443}};
    QCOMPARE(ProcSockets::listeners(table), expected);
    QVERIFY(ProcSockets::listeners({}).isEmpty());
}

void TestUtilityRules::procDescriptorsAndStat_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<std::optional<quint64>>("inode");
    QTest::newRow("socket") << "socket:[41234]" << std::optional<quint64>(41234);
    QTest::newRow("pipe") << "pipe:[41234]" << std::optional<quint64>();
    QTest::newRow("file") << "/tmp/socket:[1]" << std::optional<quint64>();
    QTest::newRow("empty inode") << "socket:[]" << std::optional<quint64>();
    QTest::newRow("not a number") << "socket:[12a]" << std::optional<quint64>();
}

void TestUtilityRules::procDescriptorsAndStat()
{
    QFETCH(QString, link);
    QFETCH(std::optional<quint64>, inode);
    QCOMPARE(ProcSockets::socketInode(link.toUtf8()), inode);

    // A command with blanks and a ")" of its own must not shift the fields.
    const QByteArray stat = "4711 (my ) srv) S 1 4711 4711 0 -1 4194560 500 0 0 0 3 1 0 0 20 0 1 0 987654 "
                            "12345678 900 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    QCOMPARE(ProcSockets::startTime(stat), std::optional<quint64>(987654));
    QCOMPARE(ProcSockets::startTime("4711 (cut) S 1 2"), std::nullopt);
    QCOMPARE(ProcSockets::command("python3\n"), QStringLiteral("python3"));

    // The kernel cuts the name to 15 characters: the command line has it whole,
    // as the program or as the script an interpreter runs.
    const QByteArray server("/usr/lib/quellix/vosk_script_server\0--port\0" "2700\0", 48);
    QCOMPARE(ProcSockets::command("vosk_script_ser\n", server), QStringLiteral("vosk_script_server"));
    const QByteArray script("/usr/bin/python3\0-u\0/srv/bin/vosk_script_server.py\0", 51);
    QCOMPARE(ProcSockets::command("vosk_script_ser\n", script), QStringLiteral("vosk_script_server.py"));
    // A shorter name is whole already; a command line that does not hold
    // it (a process that renamed itself, a kernel thread) leaves comm.
    QCOMPARE(ProcSockets::command("python3\n", script), QStringLiteral("python3"));
    QCOMPARE(ProcSockets::command("vosk_script_ser\n", QByteArray("/usr/bin/other\0", 15)), QStringLiteral("vosk_script_ser"));
    QCOMPARE(ProcSockets::command("kworker/0:1-eve\n", QByteArray()), QStringLiteral("kworker/0:1-eve"));
}

void TestUtilityRules::procJoinMatchesListing()
{
    // Dual-stack: one process holds a v4 and a v6 socket on one port; two
    // processes share a port (SO_REUSEPORT); one process holds no listener.
    const QList<ProcSockets::Listener> listeners{{10, 8080}, {11, 8080}, {12, 8080}, {20, 22}};
    QList<ProcSockets::Process> processes{
        {300, "node", 1, {10, 11, 99}}, {301, "node", 2, {12}}, {1, "sshd", 3, {20}}, {400, "bash", 4, {}}};
    using S = ListeningPorts::Server;
    const QList<S> expected{{1, "sshd", 22}, {300, "node", 8080}, {301, "node", 8080}};
    QCOMPARE(ProcSockets::join(listeners, processes), expected);
    // The same servers as lsof's field output of that state gives.
    QList<S> fromLsof = ListeningPorts::parse("p1\ncsshd\nn*:22\np300\ncnode\nn*:8080\nn[::]:8080\np301\nn*:8080\n");
    std::sort(fromLsof.begin(), fromLsof.end(), [](const S& a, const S& b) {
        return a.port != b.port ? a.port < b.port : a.pid < b.pid;
    });
    QCOMPARE(fromLsof, expected);
}

void TestUtilityRules::noteRecords()
{
    const ScratchNote note{QUuid::fromString(QStringLiteral("6f1c2b1e-2f0a-4c7e-9d1a-0b9c8d7e6f5a")), "Titel", "**x**",
                           QDateTime(QDate(2026, 12, 15), QTime(8, 30, 0, 250), Qt::UTC)};
    const QJsonObject json = note.toJson().toObject();
    QCOMPARE(json.keys(), (QStringList{"id", "modified", "text", "title"}));
    QCOMPARE(json.value("id").toString(), QStringLiteral("6F1C2B1E-2F0A-4C7E-9D1A-0B9C8D7E6F5A"));
    QCOMPARE(json.value("modified").toString(), QStringLiteral("2026-12-15T08:30:00Z"));
    const auto back = ScratchNote::fromJson(json);
    QVERIFY(back);
    QCOMPARE(back->id, note.id);
    QCOMPARE(back->modified, QDateTime(QDate(2026, 12, 15), QTime(8, 30, 0), Qt::UTC));
    QCOMPARE(note.trashName(), QStringLiteral("Notiz-6F1C2B1E-2F0A-4C7E-9D1A-0B9C8D7E6F5A.md"));
    for (const char* key : {"id", "title", "text", "modified"}) {
        QJsonObject lacking = json;
        lacking.remove(QString::fromLatin1(key));
        QVERIFY2(!ScratchNote::fromJson(lacking), key);
    }
    QJsonObject braced = json;
    braced.insert("id", "{6f1c2b1e-2f0a-4c7e-9d1a-0b9c8d7e6f5a}");
    QVERIFY(!ScratchNote::fromJson(braced));
}

void TestUtilityRules::previewMarkdown_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");
    QTest::newRow("emphasis and strong") << "*a* _b_ **c** __d__" << "<i>a</i> <i>b</i> <b>c</b> <b>d</b>";
    QTest::newRow("inline code keeps stars") << "`a*b*`" << "<code>a*b*</code>";
    QTest::newRow("link") << "[Seite](https://e.com/?a=1&b=2)"
                          << "<a href=\"https://e.com/?a=1&amp;b=2\">Seite</a>";
    QTest::newRow("html is text") << "<script>x</script> & <b>" << "&lt;script&gt;x&lt;/script&gt; &amp; &lt;b&gt;";
    QTest::newRow("snake_case stays") << "my_var_name" << "my_var_name";
    QTest::newRow("lone star stays") << "2 * 3 = 6" << "2 * 3 = 6";
    QTest::newRow("line breaks") << "a\nb" << "a<br>b";
    QTest::newRow("quote in link target") << "[x](a\"onclick=b)" << "<a href=\"a&quot;onclick=b\">x</a>";
}

void TestUtilityRules::previewMarkdown()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(InlineMarkdown::toHtml(markdown), html);
}

QTEST_APPLESS_MAIN(TestUtilityRules)
#include "tst_utility_rules.moc"
