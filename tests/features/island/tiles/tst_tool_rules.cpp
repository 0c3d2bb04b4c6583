#include "features/today/rules/quick_note.h"
#include "features/island/tiles/rules/quit_apps_rules.h"
#include "features/island/tiles/rules/shortcuts_cli.h"

#include <QTest>

class TstToolRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appendingToTheNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("result");
        QTest::newRow("own line") << "  Milch \n" << "Einkaufen" << "Einkaufen\nMilch";
        QTest::newRow("after a break") << "Milch" << "Einkaufen\n" << "Einkaufen\nMilch";
        QTest::newRow("empty note") << " Milch" << "" << "Milch";
        QTest::newRow("blank text") << " \n\t" << "Einkaufen " << "Einkaufen ";
        QTest::newRow("note not trimmed") << "Milch" << "  Einkaufen  " << "  Einkaufen  \nMilch";
    }

    void appendingToTheNote()
    {
        QFETCH(QString, text);
        QFETCH(QString, note);
        QFETCH(QString, result);
        QCOMPARE(QuickNote::append(text, note), result);
    }

    void listOutput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("breaks and blanks") << "Alpha\n\n  Beta \r\nGamma\n" << QStringList{"Alpha", "Beta", "Gamma"};
        QTest::newRow("order and repeats kept") << "B\nA\nB" << QStringList{"B", "A", "B"};
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("only blanks") << "\n \t\r\n\u2028 " << QStringList();
        QTest::newRow("every line break") << "a\u000Bb\u000Cc\u0085d\u2028e\u2029f\rg" << QStringList{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("no-break space trimmed") << "\u00A0Mail senden\u3000" << QStringList{"Mail senden"};
    }

    void listOutput()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(ShortcutsCLI::parseList(text), names);
    }

    void namesThatMayRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Licht an" << true;
        QTest::newRow("quotes and umlauts") << "Büro \"leise\" 'jetzt'" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("hidden file") << ".profile" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("path") << "../../bin/sh" << false;
        QTest::newRow("absolute") << "/bin/sh" << false;
        QTest::newRow("sub folder") << "a/b" << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("control") << "a\u0007" << false;
    }

    void namesThatMayRun()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(ShortcutsCLI::isSafeName(name), safe);
    }

    void runningAppsListed()
    {
        using QuitAppsRules::Window;
        const QList<Window> windows{
            {1, 500, "zeditor", true}, {2, 42, "Quellix", true}, // our own
            {3, 600, "Browser", true}, {4, 600, "Browser", true}, // one process, two windows
            {5, 700, "browser", true},                             // equal but for case: kept after 600
            {6, 800, "Panel", false},                              // no task-bar window
            {7, 0, "Ohne Prozess", true}, {8, 900, "", true},
        };
        const QList<QuitAppsRules::App> apps = QuitAppsRules::listed(windows, 42);
        QList<qint64> pids;
        for (const auto& app : apps)
            pids.append(app.pid);
        QCOMPARE(pids, (QList<qint64>{900, 600, 700, 500}));
        QCOMPARE(apps.at(0).shownName(), QStringLiteral("App"));
        QCOMPARE(apps.at(1).windows, (QList<quint32>{3, 4}));

        QCOMPARE(QuitAppsRules::others(apps, 600).size(), 3);
        QVERIFY(!QuitAppsRules::others(apps, 600).contains(apps.at(1)));
        QCOMPARE(QuitAppsRules::others(apps, 0), apps);
        QCOMPARE(QuitAppsRules::others(apps, 12345), apps); // something unlisted in front
    }
};

QTEST_APPLESS_MAIN(TstToolRules)
#include "tst_tool_rules.moc"
