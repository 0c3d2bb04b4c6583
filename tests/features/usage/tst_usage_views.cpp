#include "features/usage/agent_usage_extras_settings.h"
#include "features/usage/service/agent_usage_extras_preferences.h"
#include "features/usage/service/usage_store.h"
#include "features/usage/views/usage_ring.h"
#include "features/usage/agent_liveness.h"
#include "features/usage/views/usage_tile.h"
#include "support/patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime now(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

/// A store whose scans give `report` (and count themselves).
struct FakeStore {
    UsageReport report;
    int scans = 0;
    UsageStore store{[] { return now; }, [](const QDateTime& t) { UsageScan::Input in; in.now = t; return in; },
                     [this](const UsageScan::Input&) {
                         ++scans;
                         return report;
                     }};
    void publish(const UsageReport& r)
    {
        report = r;
        store.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);
    }
};

QStringList texts(const QWidget& w, const QString& name)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>(name))
        if (!l->isHidden())
            out << l->text();
    return out;
}

} // namespace

/// The agent monitor as a test sets it.
class SetLiveness final : public AgentLiveness {
public:
    std::optional<bool> working;
    std::optional<bool> claudeWorking() const override { return working; }
    void set(std::optional<bool> w)
    {
        working = w;
        Q_EMIT changed();
    }
};

class TestUsageViews : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;

private slots:
    void initTestCase() { qputenv("APP_DATA", dir.filePath("appdata").toUtf8()); }

    void tileStates()
    {
        FakeStore fake;
        SetLiveness agents;
        UsageTile tile(fake.store, agents);
        tile.show();
        QLabel* empty = tile.findChild<QLabel*>("emptyText");
        QCOMPARE(empty->text(), QString("Noch keine Daten. Claude Code, Codex oder OpenCode starten."));
        fake.store.refresh();
        QCOMPARE(empty->text(), QString("Zähle Token…"));
        QTRY_VERIFY_WITH_TIMEOUT(!fake.store.scanning(), patience);

        UsageReport r;
        r.models = {{AIProvider::claude, "claude-sonnet-4-5", 6000, now}, {AIProvider::codex, "gpt-5", 3000, now},
                    {AIProvider::claude, "claude-opus-4", 500, now}, {AIProvider::opencode, "qwen", 500, now}};
        r.activity = {{AIProvider::codex, "/w", now, true}};
        r.quotas = {{AIProvider::codex, "5-Stunden-Fenster", 42.5, now, QString("Standard")}};
        fake.publish(r);
        QVERIFY(!empty->isVisible());
        QCOMPARE(texts(tile, "model"), (QStringList{"sonnet-4-5", "Codex · gpt-5", "opus-4"}));
        QCOMPARE(texts(tile, "tokens"), (QStringList{"6.0 Tsd.", "3.0 Tsd.", "500"}));
        QCOMPARE(texts(tile, "footer"), QStringList{"Codex 43 % · 5-Stunden-Fenster"});
        QCOMPARE(tile.findChild<UsageRing*>()->centreText(), QString("60 %"));
        // A dated model's name is written whole inside the ring, in its short form.
        {
            UsageReport dated = r;
            dated.models.first().model = "claude-sonnet-4-5-20250929";
            UsageRing ring;
            ring.setReport(dated);
            QVERIFY2(!ring.modelText().contains(QChar(0x2026)), qPrintable(ring.modelText()));
            QVERIFY(ring.modelText().startsWith("sonnet"));
        }

        r.quotas.clear();
        fake.publish(r);
        QCOMPARE(texts(tile, "footer"), QStringList{"Codex arbeitet gerade"});

        // A transcript written a moment ago, while the agent waits for the
        // next message: the footer follows the agent as it changes.
        r.activity = {{AIProvider::claude, "/w", now, true}};
        fake.publish(r);
        QCOMPARE(texts(tile, "footer"), QStringList{"Claude Code arbeitet gerade"});
        agents.set(false);
        QVERIFY(texts(tile, "footer").constFirst().startsWith("Claude Code: zuletzt "));
        agents.set(true);
        QCOMPARE(texts(tile, "footer"), QStringList{"Claude Code arbeitet gerade"});
    }

    void paneRefusesAndAdds()
    {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("CODEX_HOME");
        QDir().mkpath(home.filePath(".codex/sessions"));
        QDir().mkpath(home.filePath("work/sessions"));
        QDir().mkpath(home.filePath("empty"));
        AgentUsageExtrasPreferences prefs;
        FakeStore fake;
        QString picked;
        AgentUsageExtrasSettings pane(prefs, fake.store, [&](QWidget*) -> std::optional<QString> {
            if (picked.isEmpty())
                return std::nullopt;
            return picked;
        });
        auto* name = pane.findChild<QLineEdit*>("accountName");
        auto attempt = [&](const QString& folder, const QString& label) {
            picked = folder;
            name->setText(label);
            pane.addHome();
        };

        attempt(QString(), "Arbeit"); // cancelled
        QCOMPARE(pane.message(), QString());
        attempt(home.filePath("empty"), "Arbeit");
        QCOMPARE(pane.message(), QString("Dieser Ordner enthält keinen sessions-Ordner."));
        attempt(home.filePath(".codex"), "Arbeit");
        QCOMPARE(pane.message(), QString("Dieser Datenordner ist bereits enthalten."));
        attempt(home.filePath("work"), "Standard");
        QCOMPARE(pane.message(), QString("Gib dem Konto einen Namen, der noch nicht vergeben ist (nicht «Standard»)."));
        QCOMPARE(name->text(), QString("Standard"));
        QVERIFY(prefs.codexHomes().isEmpty());
        QCOMPARE(fake.scans, 0);

        attempt(home.filePath("work"), "  Arbeit ");
        QCOMPARE(pane.message(), QString());
        QCOMPARE(prefs.codexHomes().size(), 1);
        QCOMPARE(prefs.codexHomes()[0].label, QString("Arbeit"));
        QCOMPARE(prefs.codexHomes()[0].path, home.filePath("work"));
        QCOMPARE(name->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(fake.scans, 1, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!fake.store.scanning(), patience);
        // The sessions folder itself is the same folder.
        attempt(home.filePath("work/sessions"), "Zweit");
        QCOMPARE(pane.message(), QString("Dieser Datenordner ist bereits enthalten."));

        pane.findChild<QPushButton*>("remove")->click();
        QVERIFY(prefs.codexHomes().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(fake.scans, 2, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!fake.store.scanning(), patience);

        pane.findChild<QCheckBox*>("copilot")->click();
        QVERIFY(prefs.copilotEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(fake.scans, 3, patience);
    }

    void paneShowsQuotasOnlyWithAReport()
    {
        AgentUsageExtrasPreferences prefs;
        FakeStore fake;
        AgentUsageExtrasSettings pane(prefs, fake.store);
        pane.show();
        QWidget* quotas = pane.findChild<QWidget*>("quotas");
        QVERIFY(quotas->isHidden());
        fake.publish({{}, {}, {{AIProvider::codex, "7-Tage-Fenster", 30, std::nullopt, std::nullopt}}});
        QVERIFY(!quotas->isHidden());
        bool labelled = false;
        for (const QLabel* l : quotas->findChildren<QLabel*>())
            labelled = labelled || l->text() == "Standard · 7-Tage-Fenster";
        QVERIFY(labelled);
    }
};

QTEST_MAIN(TestUsageViews)
#include "tst_usage_views.moc"
