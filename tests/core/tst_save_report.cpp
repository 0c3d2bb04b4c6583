#include "core/save_report.h"
#include "core/saved_state.h"
#include "core/toasts.h"

#include <QTest>

class TestSaveReport final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void throttlePerLabel();
    void failureNamesItsReason();
    void everyFailureTheUserCausedIsSaid();
    void anUnsyncedFolderKeepsTheChange_data();
    void anUnsyncedFolderKeepsTheChange();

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

void TestSaveReport::everyFailureTheUserCausedIsSaid()
{
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    const QString error = QStringLiteral("«/x/snippets.json» lässt sich nicht schreiben: kein Platz auf dem Datenträger");
    const SaveReport::Label label = SaveReport::Label::plural(QStringLiteral("Textbausteine"));
    // Two «Entfernen» a second apart: both said.
    SaveReport::tell(label, SafeFile::Written::failed, error, SaveReport::Asked::byUser, t0);
    SaveReport::tell(label, SafeFile::Written::failed, error, SaveReport::Asked::byUser, t0.addSecs(1));
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown[1].first.text, QStringLiteral("Textbausteine konnten nicht gespeichert werden: kein Platz auf dem Datenträger"));
    // A retry nobody asked for right after says nothing new; a minute on it does.
    SaveReport::tell(label, SafeFile::Written::failed, error, SaveReport::Asked::inBackground, t0.addSecs(30));
    QCOMPARE(m_shown.size(), 2);
    SaveReport::tell(label, SafeFile::Written::failed, error, SaveReport::Asked::inBackground, t0.addSecs(61));
    QCOMPARE(m_shown.size(), 3);
    // A done write says nothing.
    SaveReport::tell(label, SafeFile::Written::done, QString(), SaveReport::Asked::byUser, t0.addSecs(62));
    QCOMPARE(m_shown.size(), 3);
}

void TestSaveReport::anUnsyncedFolderKeepsTheChange_data()
{
    QTest::addColumn<bool>("plural");
    QTest::addColumn<QString>("text");
    const QString why = QStringLiteral("der Ordner lässt sich nicht auf den Datenträger bringen, Ein-/Ausgabefehler des Datenträgers");
    QTest::newRow("singular") << false << QStringLiteral("Notizblock ist vielleicht nicht gesichert: ") + why;
    QTest::newRow("plural") << true << QStringLiteral("Notizblock sind vielleicht nicht gesichert: ") + why;
}

void TestSaveReport::anUnsyncedFolderKeepsTheChange()
{
    // The new bytes took the old file's place, only the folder's sync
    // failed: the change is what the file holds, so the store keeps it (no
    // «steht nicht auf der Liste») and the user reads that it may not be
    // safely stored.
    QFETCH(bool, plural);
    QFETCH(QString, text);
    SavedState<QStringList> state(QStringList{QStringLiteral("alt")});
    const QStringList changed{QStringLiteral("alt"), QStringLiteral("neu")};
    const SaveReport::Label label = plural ? SaveReport::Label::plural(QStringLiteral("Notizblock")) : SaveReport::Label(QStringLiteral("Notizblock"));
    const SaveResult result = state.save(
        label, changed,
        [](const QStringList&, QString* error) {
            *error = QStringLiteral("«/x/scratchpad.json» lässt sich nicht schreiben: der Ordner lässt sich nicht auf den "
                                    "Datenträger bringen, Ein-/Ausgabefehler des Datenträgers");
            return SafeFile::Written::unsynced;
        },
        SaveReport::Asked::byUser);
    QVERIFY(result.kept());
    QVERIFY(!result.done());
    QCOMPARE(state.onDisk(), changed);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].first.text, text);
    QVERIFY(m_shown[0].first.warm);
    // A write that did not happen leaves the file's state as it was.
    const SaveResult failed = state.save(
        label, QStringList{},
        [](const QStringList&, QString* error) {
            *error = QStringLiteral("«/x/scratchpad.json» lässt sich nicht schreiben: kein Platz auf dem Datenträger");
            return SafeFile::Written::failed;
        },
        SaveReport::Asked::byUser);
    QVERIFY(!failed.kept());
    QCOMPARE(failed.reason, QStringLiteral("kein Platz auf dem Datenträger"));
    QCOMPARE(state.onDisk(), changed);
}

QTEST_GUILESS_MAIN(TestSaveReport)
#include "tst_save_report.moc"
