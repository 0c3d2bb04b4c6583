#include "features/island/tiles/recent_apps.h"
#include "features/island/tiles/recent_apps_tile.h"
#include "kit/net_wm_icon.h"
#include "platform/fake/desktop_entries_fake.h"
#include "platform/fake/window_system_fake.h"

#include <QApplication>
#include <QGridLayout>
#include <QTest>
#include <QToolButton>

namespace {
constexpr qint64 ownPid = 4242;
const QRect frame(0, 0, 400, 300);
} // namespace

class TstRecentApps final : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeWindowSystem> windows;
    std::unique_ptr<FakeDesktopEntries> entries;
    std::unique_ptr<RecentApps> recent;

    QStringList names() const
    {
        QStringList out;
        for (const RecentApp& app : recent->apps())
            out << app.name;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        windows = std::make_unique<FakeWindowSystem>();
        entries = std::make_unique<FakeDesktopEntries>();
        recent = std::make_unique<RecentApps>(*windows, *entries, ownPid);
    }

    void followsTheActiveWindow()
    {
        entries->add(QStringLiteral("Firefox"), QStringLiteral("firefox"));
        const quint32 firefox = windows->add(QStringLiteral("firefox"), QStringLiteral("Start"), frame, 100);
        const quint32 mail = windows->add(QStringLiteral("Thunderbird"), QStringLiteral("Posteingang"), frame, 101);
        const quint32 firefox2 = windows->add(QStringLiteral("firefox"), QStringLiteral("Zweites Fenster"), frame, 100);
        const quint32 own = windows->add(QStringLiteral("quellix"), QStringLiteral("Zwischenablage"), frame, ownPid);
        const quint32 dialog = windows->add(QStringLiteral("Dialog"), QStringLiteral("Frage"), frame, 102);
        windows->find(dialog)->transient = true;
        const quint32 panel = windows->add(QStringLiteral("Panel"), QStringLiteral("Leiste"), frame, 103);
        windows->find(panel)->skipTaskbar = true;

        windows->activate(firefox);
        recent->start();
        QCOMPARE(names(), QStringList{"Firefox"});
        recent->start(); // once
        windows->activate(mail);
        windows->activate(firefox2);
        // One entry per process, newest first; the name from the desktop entry.
        QCOMPARE(names(), (QStringList{"Firefox", "Thunderbird"}));
        QCOMPARE(recent->apps().first().window, firefox2);
        // Never this program, dialogs or windows kept out of task bars.
        windows->activate(own);
        windows->activate(dialog);
        windows->activate(panel);
        QCOMPARE(names(), (QStringList{"Firefox", "Thunderbird"}));
        // An application that quit leaves at the next activation.
        windows->windows.removeIf([mail](const ClientWindow& w) { return w.id == mail; });
        QCOMPARE(names(), (QStringList{"Firefox", "Thunderbird"}));
        const quint32 term = windows->add(QStringLiteral("XTerm"), QStringLiteral("xterm"), frame, 104);
        windows->activate(term);
        QCOMPARE(names(), (QStringList{"XTerm", "Firefox"}));
        // Stopped, it keeps the list and hears nothing; a new start seeds afresh.
        recent->stop();
        windows->activate(firefox);
        QCOMPARE(names(), (QStringList{"XTerm", "Firefox"}));
        recent->start();
        QCOMPARE(names(), QStringList{"Firefox"});
    }

    void keepsEight()
    {
        recent->start();
        for (int i = 0; i < 10; ++i)
            windows->activate(windows->add(QStringLiteral("App%1").arg(i), QStringLiteral("Fenster"), frame, 200 + i));
        QCOMPARE(recent->apps().size(), 8);
        QCOMPARE(recent->apps().first().name, QStringLiteral("App9"));
        QCOMPARE(recent->apps().last().name, QStringLiteral("App2"));
    }

    void tile()
    {
        recent->start();
        for (int i = 0; i < 9; ++i)
            windows->activate(windows->add(i == 8 ? QString() : QStringLiteral("App%1").arg(i), QStringLiteral("Fenster"), frame, 300 + i));
        RecentAppsTile tile(*recent);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        const QList<QToolButton*> buttons = tile.findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 8);
        auto* grid = tile.findChild<QGridLayout*>();
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->columnCount(), 4);
        // The newest has no name: no tooltip, and "App" for assistive technology.
        QToolButton* first = qobject_cast<QToolButton*>(grid->itemAtPosition(0, 0)->widget());
        QVERIFY(first->toolTip().isEmpty());
        QCOMPARE(first->accessibleName(), QStringLiteral("App"));
        QToolButton* second = qobject_cast<QToolButton*>(grid->itemAtPosition(0, 1)->widget());
        QCOMPARE(second->accessibleName(), QStringLiteral("App7"));
        second->click();
        QCOMPARE(windows->active, recent->apps().at(0).window);
        QCOMPARE(recent->apps().at(0).name, QStringLiteral("App7"));
    }

    void windowIconChoice_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cut"); // words dropped from the end
        QTest::addColumn<int>("width"); // 0: none
        QTest::newRow("exact") << 32 << 0 << 32;
        QTest::newRow("next larger") << 48 << 0 << 64;
        QTest::newRow("largest when all are smaller") << 128 << 0 << 64;
        QTest::newRow("smallest that fits") << 8 << 0 << 16;
        QTest::newRow("a cut picture ends the list") << 64 << 1 << 32;
    }

    void windowIconChoice()
    {
        QFETCH(int, size);
        QFETCH(int, cut);
        QFETCH(int, width);
        QList<quint32> words;
        for (int side : {16, 32, 64}) {
            words << quint32(side) << quint32(side);
            for (int i = 0; i < side * side; ++i)
                words << 0xff336699u;
        }
        words.resize(words.size() - cut);
        const auto choice = NetWmIcon::pick(words.constData(), words.size(), size);
        QCOMPARE(choice ? choice->width : 0, width);
        QVERIFY(!NetWmIcon::pick(words.constData(), 1, 16));
        const quint32 huge[] = {0xffffffffu, 0xffffffffu, 0u};
        QVERIFY(!NetWmIcon::pick(huge, 3, 16));
    }
};

QTEST_MAIN(TstRecentApps)
#include "tst_recent_apps.moc"
