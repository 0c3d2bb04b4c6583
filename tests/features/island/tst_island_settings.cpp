// The island pane: the calendar selection rule as a table, and the pane's
// sections writing only their own settings.

#include "app/product_settings_shell.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "features/island/island_navigation_settings.h"
#include "features/island/island_settings.h"
#include "features/island/rules/island_settings_rules.h"
#include "settings/settings_panes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using Ids = QSet<QString>;

namespace {

/// The island pane as the settings window builds it.
std::unique_ptr<IslandSettings> islandPane(Prefs& prefs)
{
    static ProductSettingsShell shell;
    PaneContext context{prefs, shell};
    return std::unique_ptr<IslandSettings>(qobject_cast<IslandSettings*>(paneFactories().value(SettingsPage::island)(context)));
}

} // namespace

class TestIslandSettings final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;

    Prefs& fresh()
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("island-settings-test"));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        return *m_prefs;
    }

private Q_SLOTS:
    void calendarSelection_data()
    {
        QTest::addColumn<Ids>("stored");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("on");
        QTest::addColumn<Ids>("result");
        // Calendars a, b and c exist.
        QTest::newRow("all, one off: the others") << Ids{} << "b" << false << Ids{"a", "c"};
        QTest::newRow("last one off: all again") << Ids{"a"} << "a" << false << Ids{};
        QTest::newRow("last missing on: all, not the full set") << Ids{"a", "b"} << "c" << true << Ids{};
        QTest::newRow("one more") << Ids{"a"} << "b" << true << Ids{"a", "b"};
        // A deleted calendar's id made two of three look like all three.
        QTest::newRow("stale id is no calendar") << Ids{"a", "gone"} << "b" << true << Ids{"a", "b"};
        QTest::newRow("only stale ids left") << Ids{"gone"} << "a" << true << Ids{"a"};
    }
    void calendarSelection()
    {
        QFETCH(Ids, stored);
        QFETCH(QString, id);
        QFETCH(bool, on);
        QFETCH(Ids, result);
        const QStringList calendars{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QCOMPARE(IslandSettingsRules::toggledCalendars(stored, calendars, id, on), result);
    }

    void calendarSwitchShowsTheSelection()
    {
        QVERIFY(IslandSettingsRules::calendarOn({}, QStringLiteral("a")));
        QVERIFY(IslandSettingsRules::calendarOn({QStringLiteral("a")}, QStringLiteral("a")));
        QVERIFY(!IslandSettingsRules::calendarOn({QStringLiteral("a")}, QStringLiteral("b")));
    }

    void sectionsInOrder()
    {
        const auto owned = islandPane(fresh());
        IslandSettings& pane = *owned;
        const auto boxes = pane.findChildren<QGroupBox*>(QString(), Qt::FindChildrenRecursively);
        QStringList titles;
        for (QGroupBox* box : boxes) {
            if (box->isVisibleTo(&pane))
                titles << box->title();
        }
        // The navigation first; no calendar can be read here, so no calendar section.
        QCOMPARE(titles, (QStringList{"Navigation über den Kacheln", "Verhalten", "Kacheln", "Spiegel", "Kurzbefehle in der Insel", "Wetter"}));
        QVERIFY(!pane.calendarSection()->isVisibleTo(&pane));
    }

    void behaviourTogglesWriteTheirSetting()
    {
        Prefs& prefs = fresh();
        const auto owned = islandPane(prefs);
        IslandSettings& pane = *owned;
        QCheckBox* analog = nullptr;
        for (QCheckBox* box : pane.findChild<QGroupBox*>(QStringLiteral("behaviour"))->findChildren<QCheckBox*>()) {
            if (box->text() == QStringLiteral("Analoge Uhr in der Kachel Uhr und Monat"))
                analog = box;
        }
        QVERIFY(analog);
        QVERIFY(!analog->isChecked());
        analog->click();
        QVERIFY(prefs.clockAnalog());
    }

    void cameraChoiceKeepsAnUnpluggedCamera()
    {
        // No camera is attached here: the first one found, or the one picked
        // before, shown as not attached until it is back.
        Prefs& prefs = fresh();
        prefs.setCameraDevice(QStringLiteral("/dev/video7"));
        const auto owned = islandPane(prefs);
        IslandSettings& pane = *owned;
        auto* choice = pane.findChild<QComboBox*>(QStringLiteral("cameraDevice"));
        QVERIFY(choice);
        QCOMPARE(choice->currentText(), QStringLiteral("/dev/video7 (nicht angeschlossen)"));
        QCOMPARE(choice->itemText(0), QStringLiteral("Erste gefundene Kamera"));
        choice->setCurrentIndex(0);
        QCOMPARE(prefs.cameraDevice(), QString());
    }

    void tileRowsWriteOnlyTheirSetting()
    {
        Prefs& prefs = fresh();
        prefs.setTilesOn({TileKind::clock});
        const auto owned = islandPane(prefs);
        IslandSettings& pane = *owned;
        QListWidget* list = pane.tiles();
        QCOMPARE(list->count(), TileKind::count);
        const TileList order = prefs.tileOrder();
        QCOMPARE(list->item(0)->text(), order.first().title());

        QSignalSpy orderWrites(&prefs, &Prefs::tileOrderChanged);
        // Switching a tile changes the set only.
        list->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(prefs.tilesOn(), (TileSet{TileKind::clock, order.first()}));
        QCOMPARE(orderWrites.count(), 0);

        // Moving a row changes the order only.
        const TileSet on = prefs.tilesOn();
        QVERIFY(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
        TileList expected = order;
        expected.move(0, 2);
        QCOMPARE(prefs.tileOrder(), expected);
        QCOMPARE(prefs.tilesOn(), on);
    }
};

QTEST_MAIN(TestIslandSettings)
#include "tst_island_settings.moc"
