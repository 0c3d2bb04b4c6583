#include "fake_island_world.h"

#include <QTest>

#include <memory>

using Page = IslandModel::Page;

class TstIslandWings final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void meetingSoon_data()
    {
        QTest::addColumn<int>("startsIn");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("soon");
        QTest::newRow("in 299 s") << 299 << true << true;
        QTest::newRow("in 300 s") << 300 << true << true;
        QTest::newRow("in 301 s") << 301 << true << false;
        QTest::newRow("59 s ago") << -59 << true << true;
        QTest::newRow("61 s ago") << -61 << true << false;
        QTest::newRow("60 s ago") << -60 << true << false;
        QTest::newRow("setting off") << 10 << false << false;
    }

    void meetingSoon()
    {
        QFETCH(int, startsIn);
        QFETCH(bool, on);
        QFETCH(bool, soon);
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
        QCOMPARE(MeetingWatch::isSoon(on, now.addSecs(startsIn), now), soon);
        QVERIFY(!MeetingWatch::isSoon(true, std::nullopt, now));
    }

    void wings_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("notch");
        QTest::addColumn<QString>("wings");  // urgent, activity, quiet, ring
        QTest::addColumn<QString>("page");   // empty: none
        QTest::newRow("nothing") << QStringList() << "" << false << "" << "";
        QTest::newRow("toast") << QStringList{"toast"} << "" << false << "urgent" << "";
        QTest::newRow("meeting") << QStringList{"meeting"} << "" << false << "urgent" << "today";
        QTest::newRow("agent asks") << QStringList() << "asking" << false << "urgent" << "claude";
        QTest::newRow("agent permission, music") << QStringList{"musicPlaying"} << "needsPermission" << false << "urgent,quiet" << "claude";
        QTest::newRow("agent works") << QStringList() << "working" << false << "quiet" << "";
        QTest::newRow("download") << QStringList{"downloadsActive"} << "" << false << "activity" << "downloads";
        QTest::newRow("converter busy") << QStringList{"zeruBusy"} << "" << false << "activity" << "files";
        QTest::newRow("music") << QStringList{"musicPlaying"} << "" << false << "quiet" << "home";
        QTest::newRow("focus") << QStringList{"focusRunning"} << "" << false << "quiet" << "today";
        QTest::newRow("timer, no notch") << QStringList{"quickTimerRunning"} << "" << false << "quiet" << "home";
        QTest::newRow("timer, notch") << QStringList{"quickTimerRunning"} << "" << true << "quiet,ring" << "home";
        QTest::newRow("meeting before download") << QStringList{"meeting", "downloadsActive"} << "" << false << "urgent,activity" << "today";
    }

    void wings()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, headline);
        QFETCH(bool, notch);
        QFETCH(QString, wings);
        QFETCH(QString, page);
        FakeIslandWorld world;
        FakeClock clock;
        IslandModel model;
        model.featureOn = [](Page) { return true; };
        if (notch) {
            // A screen reporting a top inset and both top areas is the only
            // way to a notch; Linux never does, so tests set it on the model.
            model.setHasNotch(true);
        }
        for (const QString& f : flags)
            world.flags[f] = true;
        if (flags.contains(QStringLiteral("toast")))
            model.setToast(Toast(QStringLiteral("info"), QStringLiteral("Hallo")));
        if (flags.contains(QStringLiteral("meeting")))
            world.meeting = world.now.addSecs(120);
        world.headline = headline;
        IslandMachine machine(model, clock, world.host(), world.parts());
        QStringList got;
        if (machine.hasUrgentWings())
            got << QStringLiteral("urgent");
        if (machine.hasActivityWings())
            got << QStringLiteral("activity");
        if (machine.hasQuietWings())
            got << QStringLiteral("quiet");
        if (machine.hasRing())
            got << QStringLiteral("ring");
        QCOMPARE(got.join(QLatin1Char(',')), wings);
        const auto wp = machine.wingPage();
        QCOMPARE(wp ? IslandModel::rawValue(*wp) : QString(), page);
    }

    void wingPageOnlyWhenAvailable()
    {
        FakeIslandWorld world;
        FakeClock clock;
        IslandModel model;
        model.featureOn = [](Page p) { return p != Page::downloads; };
        world.flags[QStringLiteral("downloadsActive")] = true;
        world.flags[QStringLiteral("musicPlaying")] = true;
        IslandMachine machine(model, clock, world.host(), world.parts());
        // The first rule that applies decides; a hidden page gives none.
        QCOMPARE(machine.wingPage(), std::nullopt);
        IslandNavigation nav;
        nav.hidden = {QStringLiteral("home")};
        model.featureOn = [](Page) { return true; };
        world.flags[QStringLiteral("downloadsActive")] = false;
        model.navigation = [nav] { return nav; };
        QCOMPARE(machine.wingPage(), std::nullopt);
    }

    void pages_data()
    {
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("available");
        QTest::newRow("everything off") << QStringList() << QStringList() << QStringList() << QStringList{"home", "files"};
        QTest::newRow("order names an off page") << QStringList{"today"} << QStringList{"downloads", "files", "today"}
                                                 << QStringList() << QStringList{"files", "today", "home"};
        QTest::newRow("all hidden") << QStringList{"today"} << QStringList{"today"}
                                    << QStringList{"home", "files", "today"} << QStringList{"home"};
    }

    void pages()
    {
        QFETCH(QStringList, on);
        QFETCH(QStringList, order);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, available);
        IslandModel model;
        model.featureOn = [on](Page p) { return on.contains(IslandModel::rawValue(p)); };
        IslandNavigation nav;
        nav.order = order;
        nav.hidden = QSet<QString>(hidden.begin(), hidden.end());
        model.navigation = [nav] { return nav; };
        QStringList got;
        const QList<Page> pages = model.available();
        for (Page p : pages)
            got << IslandModel::rawValue(p);
        QCOMPARE(got, available);
    }

    void pageRules()
    {
        IslandModel model;
        QCOMPARE(model.page(), Page::home);
        QVERIFY(model.atLeadingEdge() && model.atTrailingEdge());
        QCOMPARE(model.notchSize(), QSizeF(192, 32));
        QCOMPARE(model.openWidth(), 648.0);
        QCOMPARE(model.openHeight(), 172.0);
        model.setAtLeadingEdge(false);
        model.setPage(Page::mac);
        QVERIFY(!model.atLeadingEdge());
        model.setPage(Page::today);
        QVERIFY(model.atLeadingEdge());
        model.setAtTrailingEdge(false);
        model.setPage(Page::today); // the same page again still counts
        QVERIFY(model.atTrailingEdge());
        QCOMPARE(IslandModel::pageFrom(QString()), std::nullopt);
        QCOMPARE(IslandModel::pageFrom(QStringLiteral("settings")), std::nullopt);
        QCOMPARE(IslandModel::pageFrom(QStringLiteral("claude")), Page::claude);
        IslandNavigation nav;
        nav.titles = {{QStringLiteral("home"), QStringLiteral("  Daheim ")}, {QStringLiteral("ai"), QStringLiteral("  ")}};
        model.navigation = [nav] { return nav; };
        QCOMPARE(model.navigationTitle(Page::home), QStringLiteral("Daheim"));
        QCOMPARE(model.navigationTitle(Page::ai), QStringLiteral("KI"));
    }

    void equalAssignmentIsSilent()
    {
        IslandModel model;
        int changes = 0;
        connect(&model, &IslandModel::toastChanged, this, [&changes] { ++changes; });
        const Toast t(QStringLiteral("info"), QStringLiteral("Hallo"));
        model.setToast(t);
        model.setToast(t);
        QCOMPARE(changes, 1);
        int nears = 0;
        connect(&model, &IslandModel::nearChanged, this, [&nears] { ++nears; });
        model.setNear(false);
        QCOMPARE(nears, 0);
    }
};

QTEST_GUILESS_MAIN(TstIslandWings)
#include "tst_island_wings.moc"
