#include "core/defaults.h"
#include "features/systemtools/keep_awake_rules_service.h"
#include "features/systemtools/keep_awake_rules_settings.h"
#include "features/systemtools/system_tool_preferences.h"
#include "platform/fake/idle_inhibitor_fake.h"
#include "platform/fake/running_apps_fake.h"
#include "support/patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

/// The keep-awake page over a service with an inhibitor in memory.
class TstKeepAwakePane final : public QObject {
    Q_OBJECT

    struct World {
        Defaults store{QStringLiteral("keep-awake-pane-test")};
        SystemToolPreferences prefs{store};
        FakeIdleInhibitor inhibitor;
        FakeRunningApps apps;
        QDateTime now = QDateTime::currentDateTime();
        KeepAwakeRulesService service{{prefs, inhibitor, apps, [] { return false; }, [] { return false; },
                                       [this] { return now; }}};
        QList<std::optional<QString>> choices;
        KeepAwakeRulesSettings pane{service, prefs, [this](QWidget*) {
                                        return choices.isEmpty() ? std::nullopt : choices.takeFirst();
                                    }};
        QPushButton* button(const QString& text)
        {
            for (QPushButton* b : pane.findChildren<QPushButton*>()) {
                if (b->text() == text && b->isVisibleTo(&pane))
                    return b;
            }
            return nullptr;
        }
        QLabel* label(const char* name) { return pane.findChild<QLabel*>(QLatin1String(name)); }
    };

private Q_SLOTS:
    void timerStartsAndStopsOnlyWhileRunning()
    {
        World w;
        auto* minutes = w.pane.findChild<QSpinBox*>(QStringLiteral("minutes"));
        QCOMPARE(minutes->value(), 60);
        QCOMPARE(minutes->text(), QStringLiteral("60 Minuten"));
        minutes->setValue(5000);
        QCOMPARE(minutes->value(), 1440);
        minutes->setValue(60);

        // Module off: nothing can start, the rules stay editable.
        QVERIFY(!w.button("Wachhalten starten")->isEnabled());
        QVERIFY(!w.button("Timer stoppen")->isEnabled());
        QCOMPARE(w.label("status")->text(), QStringLiteral("Nicht aktiv"));
        for (QCheckBox* box : w.pane.findChildren<QCheckBox*>())
            QVERIFY(box->isEnabled());

        w.service.start();
        QVERIFY(w.button("Wachhalten starten")->isEnabled());
        QVERIFY(!w.label("until")->isVisibleTo(&w.pane));
        const QDateTime before = QDateTime::currentDateTime();
        w.button("Wachhalten starten")->click();
        QVERIFY(w.service.manualUntil());
        QVERIFY(qAbs(before.secsTo(*w.service.manualUntil()) - 3600) <= 2);
        QVERIFY(w.service.active() && w.inhibitor.held());
        QCOMPARE(w.label("status")->text(), w.service.reason());
        QVERIFY(w.label("until")->isVisibleTo(&w.pane));
        QCOMPARE(w.label("until")->text(), QLocale().toString(w.service.manualUntil()->time(), QLocale::ShortFormat));

        w.button("Timer stoppen")->click();
        QVERIFY(!w.service.manualUntil());
        QVERIFY(!w.label("until")->isVisibleTo(&w.pane));
        QVERIFY(!w.button("Timer stoppen")->isEnabled());
        QVERIFY(!w.inhibitor.held());
        w.service.stop();
    }

    void refusedTimerShowsOnlyTheReason()
    {
        World w;
        w.inhibitor.failure = QStringLiteral("vom Desktop abgelehnt");
        w.service.start();
        w.pane.show();
        w.button("Wachhalten starten")->click();
        QVERIFY(!w.service.manualUntil());
        QCOMPARE(w.label("status")->text(), QStringLiteral("Nicht aktiv"));
        QVERIFY(!w.label("until")->isVisibleTo(&w.pane));
        QVERIFY(!w.button("Timer stoppen")->isEnabled());
        QVERIFY(w.label("error")->isVisibleTo(&w.pane));
        QCOMPARE(w.label("error")->text(), QStringLiteral("Wachhalten konnte nicht aktiviert werden (vom Desktop abgelehnt)."));
        QVERIFY(w.button("Wachhalten starten")->isEnabled());

        // Once the desktop takes it, the timer runs and the reason goes.
        w.inhibitor.failure.clear();
        w.button("Wachhalten starten")->click();
        QVERIFY(w.service.manualUntil());
        QVERIFY(w.button("Timer stoppen")->isEnabled());
        QVERIFY(!w.label("error")->isVisibleTo(&w.pane));
        w.service.stop();
    }

    void rulesAndAppsAreSaved()
    {
        World w;
        w.prefs.setAwakeApps({});
        QCheckBox* power = nullptr;
        for (QCheckBox* box : w.pane.findChildren<QCheckBox*>()) {
            if (box->text() == QStringLiteral("Solange der Computer am Netzteil hängt"))
                power = box;
        }
        QVERIFY(power);
        power->click();
        QCOMPARE(w.prefs.awakeOnPower(), power->isChecked());
        power->click();

        // Twice the same app is one row; a cancelled choice adds nothing.
        w.choices = {QStringLiteral("org.b.desktop"), QStringLiteral("org.B.desktop"), QStringLiteral("org.b.desktop"),
                     std::nullopt};
        for (int i = 0; i < 4; ++i)
            w.button("App-Regel hinzufügen…")->click();
        QCOMPARE(w.prefs.awakeApps(), (QSet<QString>{"org.b.desktop", "org.B.desktop"}));
        QTRY_COMPARE_WITH_TIMEOUT(w.pane.findChildren<QPushButton*>(QRegularExpression("^remove:")).size(), 2, patience);
        // By character codes: the upper-case letter first.
        w.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.pane));
        QList<QLabel*> rows;
        for (QLabel* l : w.pane.findChildren<QLabel*>(QRegularExpression("^app:"))) {
            if (l->isVisibleTo(&w.pane))
                rows << l;
        }
        std::sort(rows.begin(), rows.end(), [&](QLabel* a, QLabel* b) {
            return a->mapTo(&w.pane, QPoint()).y() < b->mapTo(&w.pane, QPoint()).y();
        });
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->text(), QStringLiteral("org.B.desktop"));
        w.pane.findChild<QPushButton*>(QStringLiteral("remove:org.B.desktop"))->click();
        QCOMPARE(w.prefs.awakeApps(), (QSet<QString>{"org.b.desktop"}));
        w.prefs.setAwakeApps({});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstKeepAwakePane test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keep_awake_pane.moc"
