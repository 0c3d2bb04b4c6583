#include "features/voice/rules/dictation_cleaner.h"
#include "features/voice/rules/voice_command.h"

#include <QTest>
#include <QUrlQuery>

using Command = std::optional<VoiceCommand>;
Q_DECLARE_METATYPE(Command)

class TstVoiceRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<Command>("expected");
        const auto row = [](const char* name, const QString& spoken, Command expected) { QTest::newRow(name) << spoken << expected; };
        row("task after colon", QStringLiteral("Füge zur Liste hinzu: Milch kaufen"), VoiceCommand::addTask(QStringLiteral("Milch kaufen")));
        row("youtube before web", QStringLiteral("Suche auf YouTube nach Katzen"), VoiceCommand::searchYouTube(QStringLiteral("Katzen")));
        row("youtube short", QStringLiteral("youtube  Lo-Fi   Musik"), VoiceCommand::searchYouTube(QStringLiteral("Lo-Fi Musik")));
        row("focus german", QStringLiteral("Starte Fokus"), VoiceCommand::startFocus());
        row("focus english", QStringLiteral("Start focus"), VoiceCommand::startFocus());
        row("focus full stop", QStringLiteral("Fokus."), VoiceCommand::startFocus());
        row("open with stop", QStringLiteral("Öffne Safari."), VoiceCommand::openApp(QStringLiteral("Safari")));
        row("open keeps case", QStringLiteral("start safari"), VoiceCommand::openApp(QStringLiteral("safari")));
        row("open decomposed umlaut", QStringLiteral("O\u0308ffne Gimp"), VoiceCommand::openApp(QStringLiteral("Gimp")));
        row("search alone", QStringLiteral("Suche"), std::nullopt);
        row("task alone", QStringLiteral("Neue Aufgabe"), std::nullopt);
        row("task with bang", QStringLiteral("Neue Aufgabe!"), std::nullopt);
        row("task only punctuation rest", QStringLiteral("Notiere ..."), std::nullopt);
        row("remind", QStringLiteral("Erinnere mich an den Anruf"), VoiceCommand::addTask(QStringLiteral("den Anruf")));
        row("remind english", QStringLiteral("remind me to\ncall Anna!"), VoiceCommand::addTask(QStringLiteral("call Anna")));
        row("dark on", QStringLiteral("Dark mode on"), VoiceCommand::darkMode(true));
        row("dark off", QStringLiteral("heller Modus"), VoiceCommand::darkMode(false));
        row("dark off german", QStringLiteral("  Dunkelmodus aus? "), VoiceCommand::darkMode(false));
        row("web first entry", QStringLiteral("Suche nach Wetter morgen"), VoiceCommand::searchWeb(QStringLiteral("Wetter morgen")));
        row("web google", QStringLiteral("google C++ & Co"), VoiceCommand::searchWeb(QStringLiteral("C++ & Co")));
        row("task before open", QStringLiteral("Notiere: Starte Backup"), VoiceCommand::addTask(QStringLiteral("Starte Backup")));
        row("open launch", QStringLiteral("Launch Terminal"), VoiceCommand::openApp(QStringLiteral("Terminal")));
        row("phrase inside sentence", QStringLiteral("bitte Fokus"), std::nullopt);
        row("empty", QString(), std::nullopt);
        row("blanks", QStringLiteral(" \t\n"), std::nullopt);
    }

    void parse()
    {
        QFETCH(QString, spoken);
        QFETCH(Command, expected);
        QCOMPARE(VoiceCommand::parse(spoken), expected);
    }

    void url_data()
    {
        QTest::addColumn<VoiceCommand>("command");
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("key");
        QTest::newRow("web blank") << VoiceCommand::searchWeb(QStringLiteral("Wetter morgen")) << QStringLiteral("https://duckduckgo.com/?q=Wetter%20morgen")
                                   << QStringLiteral("q");
        QTest::newRow("web plus and ampersand")
            << VoiceCommand::searchWeb(QStringLiteral("C++ & Co")) << QStringLiteral("https://duckduckgo.com/?q=C%2B%2B%20%26%20Co") << QStringLiteral("q");
        QTest::newRow("youtube umlaut hash")
            << VoiceCommand::searchYouTube(QStringLiteral("Grüezi #1=2"))
            << QStringLiteral("https://www.youtube.com/results?search_query=Gr%C3%BCezi%20%231%3D2") << QStringLiteral("search_query");
    }

    void url()
    {
        QFETCH(VoiceCommand, command);
        QFETCH(QString, encoded);
        QFETCH(QString, key);
        const std::optional<QUrl> url = command.url();
        QVERIFY(url);
        QCOMPARE(url->toString(QUrl::FullyEncoded), encoded);
        // What the page reads back is the spoken query, byte for byte.
        const QUrlQuery query(*url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded), (QList<std::pair<QString, QString>>{{key, command.text}}));
    }

    void noUrlForOtherCommands()
    {
        for (const VoiceCommand& c : {VoiceCommand::openApp(QStringLiteral("Firefox")), VoiceCommand::addTask(QStringLiteral("x")),
                                      VoiceCommand::darkMode(true), VoiceCommand::startFocus()})
            QVERIFY(!c.url());
    }

    void clean_data()
    {
        QTest::addColumn<QString>("dictated");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("fillers and um") << QStringLiteral("ähm also ich ich komme äh morgen um neun Uhr ins Büro")
                                        << QStringLiteral("Also ich ich komme morgen neun Uhr ins Büro");
        QTest::newRow("filler with comma") << QStringLiteral("Ähm, das passt, hm.") << QStringLiteral("Das passt,");
        QTest::newRow("filler inside word stays") << QStringLiteral("humor und ähmlich") << QStringLiteral("Humor und ähmlich");
        QTest::newRow("line break stays in piece") << QStringLiteral("erm\nerm  uh  ok") << QStringLiteral("Erm\nerm ok");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only fillers") << QStringLiteral(" äh  Erm... UM ") << QString();
        QTest::newRow("sharp s widens") << QStringLiteral("ßo") << QStringLiteral("SSo");
        QTest::newRow("decomposed first letter") << QStringLiteral("e\u0301cole") << QStringLiteral("E\u0301cole");
        QTest::newRow("digit first unchanged") << QStringLiteral("3 äpfel") << QStringLiteral("3 äpfel");
        QTest::newRow("capital kept") << QStringLiteral("Zürich hm ist") << QStringLiteral("Zürich ist");
    }

    void clean()
    {
        QFETCH(QString, dictated);
        QFETCH(QString, cleaned);
        QCOMPARE(DictationCleaner::clean(dictated), cleaned);
    }
};

QTEST_APPLESS_MAIN(TstVoiceRules)
#include "tst_voice_rules.moc"
