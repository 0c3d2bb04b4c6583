#include "core/save_report.h"
#include "core/toasts.h"

#include <QTest>

class TestSaveReport final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void throttlePerLabel();
    void failureNamesItsReason();

private:
    QList<std::pair<Toast, double>> m_shown;
};

void TestSaveReport::init()
{
    SaveReport::resetForTesting();
    m_shown.clear();
    Toasts::setPresenter([this](const Toast& t, double s) { m_shown.append({t, s}); });
}

void TestSaveReport::throttlePerLabel()
{
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    auto fail = [] { return false; };

    SaveReport::attempt(QStringLiteral("Heute"), [] { return true; }, t0);
    QVERIFY(m_shown.isEmpty());

    SaveReport::attempt(QStringLiteral("Heute"), fail, t0);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].first.text, QStringLiteral("Heute konnte nicht gespeichert werden"));
    QCOMPARE(m_shown[0].first.symbol, QStringLiteral("exclamationmark.triangle"));
    QVERIFY(m_shown[0].first.warm);
    QCOMPARE(m_shown[0].second, 8.0);

    // Within a minute: silent, and a suppressed failure does not move the minute.
    SaveReport::attempt(QStringLiteral("Heute"), fail, t0.addSecs(30));
    SaveReport::attempt(QStringLiteral("Heute"), fail, t0.addMSecs(59'999));
    QCOMPARE(m_shown.size(), 1);
    // Another label is not hidden by the first.
    SaveReport::attempt(QStringLiteral("Textbausteine"), fail, t0.addSecs(1));
    QCOMPARE(m_shown.size(), 2);
    SaveReport::attempt(QStringLiteral("Heute"), fail, t0.addSecs(60));
    QCOMPARE(m_shown.size(), 3);
    QVERIFY(m_shown[2].first.id != m_shown[0].first.id);
}

void TestSaveReport::failureNamesItsReason()
{
    // The reason alone of a write's error: the label says what was not saved.
    QVERIFY(!SaveReport::attemptSaying(QStringLiteral("Notizblock"), [](QString* error) {
        *error = QStringLiteral("«/home/anna/.local/share/Quellix/scratchpad.json» lässt sich nicht schreiben: kein Platz "
                                "auf dem Datenträger");
        return false;
    }));
    QVERIFY(SaveReport::attemptSaying(QStringLiteral("Heute"), [](QString*) { return true; }));
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].first.text, QStringLiteral("Notizblock konnte nicht gespeichert werden: kein Platz auf dem Datenträger"));
}

QTEST_GUILESS_MAIN(TestSaveReport)
#include "tst_save_report.moc"
