#include "core/prefs.h"
#include "features/snippets/snippet_service.h"
#include "features/systemtools/quick_tools_settings.h"
#include "platform/fake/key_watch_fake.h"
#include "features/systemtools/quick_tools_store.h"
#include "features/systemtools/views/quick_tools_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Mode = QuickToolsController::Mode;
using Kind = FavoriteToolAction::Kind;

struct Recorder {
    QStringList copied;
    QStringList started;
    int closed = 0;
    int settings = 0;

    QuickToolsView::Actions actions()
    {
        QuickToolsView::Actions a;
        a.close = [this] { ++closed; };
        a.openSettings = [this] { ++settings; };
        a.copy = [this](const QString& t) { copied << t; };
        a.startApp = [this](const AppEntry& app) { started << app.name; };
        a.copyClip = [](const ClipItem&) {};
        return a;
    }
};

QList<AppEntry> apps(int count, const QString& stem)
{
    QList<AppEntry> out;
    for (int i = 0; i < count; ++i)
        out << AppEntry{QStringLiteral("%1%2.desktop").arg(stem).arg(i), QStringLiteral("%1 %2").arg(stem).arg(i), QString()};
    return out;
}

} // namespace

class TstQuickToolsView final : public QObject, public QuickToolsStore::Surroundings {
    Q_OBJECT
    QTemporaryDir dir;
    int panelClosed = 0;
    QStringList shortcutsRun;

    std::optional<QString> choose(Kind) override { return std::nullopt; }
    void closePanel() override { ++panelClosed; }
    void runShortcut(const ShortcutButton& button) override { shortcutsRun << button.name; }

    std::unique_ptr<QuickToolsStore> store(const QStringList& titles)
    {
        QFile::remove(dir.filePath(QStringLiteral("quick-tools.json")));
        auto s = std::make_unique<QuickToolsStore>(dir.filePath(QStringLiteral("quick-tools.json")), *this);
        for (const QString& t : titles)
            s->addChosen(Kind::file, QStringLiteral("/nonexistent/") + t);
        return s;
    }

private Q_SLOTS:
    void commandBarRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty: every favourite, no app") << QString() << QStringList{"Bericht", "42"};
        QTest::newRow("calculation first") << QStringLiteral("2+3*4") << QStringList{"14 kopieren"};
        QTest::newRow("unit conversion") << QStringLiteral("5 km in mi") << QStringList{"3.107 mi kopieren"};
        QTest::newRow("currency is not converted here") << QStringLiteral("100 chf in eur") << QStringList();
        QTest::newRow("one character: favourites and apps") << QStringLiteral("b") << QStringList{"Bericht", "Browser 0", "Browser 1"};
        QTest::newRow("calculation and favourite") << QStringLiteral("42") << QStringList{"42 kopieren", "42"};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList();
    }
    void commandBarRows()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        auto s = store({QStringLiteral("Bericht"), QStringLiteral("42")});
        Recorder r;
        QuickToolsView view(Mode::command, *s, Prefs::shared(), nullptr, nullptr, nullptr, apps(2, QStringLiteral("Browser")), r.actions());
        view.query()->setText(query);
        QCOMPARE(view.rowTexts(), rows);
        // The empty state shows exactly when no row does.
        const QList<QLabel*> labels = view.findChildren<QLabel*>();
        const bool emptyState = std::any_of(labels.cbegin(), labels.cend(),
                                            [](const QLabel* l) { return l->text() == QLatin1String("Keine passenden Werkzeuge"); });
        QCOMPARE(emptyState, rows.isEmpty());
    }

    void functionsAreNamedAsNotCalculated()
    {
        // A calculation with a function finds nothing, and says why.
        auto s = store({});
        Recorder r;
        QuickToolsView view(Mode::command, *s, Prefs::shared(), nullptr, nullptr, nullptr, apps(0, QStringLiteral("Browser")), r.actions());
        view.query()->setText(QStringLiteral("2^10+sqrt(16)"));
        QVERIFY(view.rowTexts().isEmpty());
        const auto* description = view.findChild<QLabel*>(QStringLiteral("emptyText"));
        QVERIFY(description);
        QCOMPARE(description->text(), QStringLiteral("Der Rechner kennt keine Funktionen wie «sqrt»: nur Zahlen, + − × ÷ %, ^ und Klammern."));
        // Under a heading of the calculator's, not "no matching tools".
        const QList<QLabel*> labels = view.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* l) { return l->text() == QLatin1String("Nicht zu rechnen"); }));
        QVERIFY(std::none_of(labels.cbegin(), labels.cend(),
                             [](const QLabel* l) { return l->text() == QLatin1String("Keine passenden Werkzeuge"); }));
        view.query()->setText(QStringLiteral("2^10+4"));
        QCOMPARE(view.rowTexts(), QStringList{"1028 kopieren"});
    }

    void returnRunsTheFirstCandidate()
    {
        auto s = store({QStringLiteral("42"), QStringLiteral("Browser-Notiz")});
        Recorder r;
        QuickToolsView view(Mode::command, *s, Prefs::shared(), nullptr, nullptr, nullptr, apps(30, QStringLiteral("Browser")), r.actions());
        // A conversion comes first; only its text is copied.
        view.query()->setText(QStringLiteral("5 km in mi"));
        QTest::keyClick(view.query(), Qt::Key_Return);
        QCOMPARE(r.copied, QStringList{"3.107 mi"});
        r.copied.clear();
        // A calculation wins over a favourite of the same text.
        view.query()->setText(QStringLiteral("42"));
        QTest::keyClick(view.query(), Qt::Key_Return);
        QCOMPARE(r.copied, QStringList{"42"});
        // A favourite wins over applications; at most 12 applications are listed.
        view.query()->setText(QStringLiteral("Browser"));
        QCOMPARE(view.rowTexts().size(), 1 + 12);
        panelClosed = 0;
        QTest::keyClick(view.query(), Qt::Key_Return);
        QCOMPARE(panelClosed, 1);
        QCOMPARE(s->message(), QStringLiteral("Die Datei ist nicht mehr vorhanden."));
        view.query()->setText(QStringLiteral("Browser 2"));
        QTest::keyClick(view.query(), Qt::Key_Return);
        QCOMPARE(r.started, QStringList{"Browser 2"});
        // Nothing left to run: Return does nothing.
        view.query()->setText(QStringLiteral("zzz"));
        QTest::keyClick(view.query(), Qt::Key_Return);
        QCOMPARE(r.copied.size() + r.started.size(), 2);
        // The store's notice shows above the footer.
        const QList<QLabel*> labels = view.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [](const QLabel* l) { return l->text() == QLatin1String("Die Datei ist nicht mehr vorhanden."); }));
    }

    void snippetRowsCopyTheirText()
    {
        auto s = store({});
        Recorder r;
        SnippetService snippets({std::make_unique<FakeKeyWatch>(), [](const QString&, int) { return true; },
                                 [] { return QDateTime::currentDateTime(); }, dir.filePath(QStringLiteral("snippets.json"))});
        QVERIFY(!snippets.add(QStringLiteral(";adr"), QStringLiteral("Bahnhofstrasse 1, Zürich")));
        QVERIFY(!snippets.add(QStringLiteral(";gr"), QStringLiteral("Grüezi mitenand")));
        const ModuleSet before = Prefs::shared().modules();
        ModuleSet on = before;
        on.insert(Module::snippets);
        Prefs::shared().setModules(on);
        QuickToolsView view(Mode::command, *s, Prefs::shared(), nullptr, &snippets, nullptr, {}, r.actions());
        // Trigger or text, capitals and accents aside.
        view.query()->setText(QStringLiteral("zurich"));
        QCOMPARE(view.rowTexts(), QStringList{";adr · Bahnhofstrasse 1, Zürich"});
        view.query()->setText(QStringLiteral(";G"));
        QCOMPARE(view.rowTexts(), QStringList{";gr · Grüezi mitenand"});
        QPushButton* row = nullptr;
        for (QPushButton* b : view.findChildren<QPushButton*>())
            if (b->text().startsWith(QLatin1String(";gr")))
                row = b;
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(r.copied, QStringList{"Grüezi mitenand"});
        // Without the snippets module the rows go.
        Prefs::shared().setModules(before - ModuleSet{Module::snippets});
        view.query()->setText(QStringLiteral("zurich"));
        QVERIFY(view.rowTexts().isEmpty());
        Prefs::shared().setModules(before);
    }

    void paletteListsFavouritesOnly()
    {
        auto s = store({QStringLiteral("Browser-Notiz")});
        Recorder r;
        QuickToolsView view(Mode::palette, *s, Prefs::shared(), nullptr, nullptr, nullptr, apps(3, QStringLiteral("Browser")), r.actions());
        view.query()->setText(QStringLiteral("Bro"));
        QCOMPARE(view.rowTexts(), QStringList{"Browser-Notiz"});
        view.query()->setText(QStringLiteral("1,5*2"));
        QCOMPARE(view.rowTexts(), QStringList{"3 kopieren"});
        view.query()->setText(QStringLiteral("5 km in mi"));
        QCOMPARE(view.rowTexts(), QStringList{"3.107 mi kopieren"});
    }

    void radialRing()
    {
        auto s = store({QStringLiteral("Eins"), QStringLiteral("Zwei"), QStringLiteral("Drei")});
        Recorder r;
        QuickToolsView view(Mode::radial, *s, Prefs::shared(), nullptr, nullptr, nullptr, {}, r.actions());
        view.resize(QuickToolsController::size(Mode::radial));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            view.grab().save(QStringLiteral(QUELLIX_TEST_DATA "/systemtools/radial.png"));
        QHash<QString, QPoint> at;
        for (QPushButton* b : view.findChildren<QPushButton*>()) {
            if (!b->accessibleName().isEmpty())
                at.insert(b->accessibleName(), b->geometry().center());
        }
        QCOMPARE(at.size(), 3);
        // Top, upper right, right: clockwise from straight above.
        QVERIFY(std::abs(at.value(QStringLiteral("Eins")).x() - at.value(QStringLiteral("Drei")).x() + 148) <= 2);
        QVERIFY(at.value(QStringLiteral("Zwei")).x() > at.value(QStringLiteral("Eins")).x());
        QVERIFY(at.value(QStringLiteral("Zwei")).y() < at.value(QStringLiteral("Drei")).y());
        QVERIFY(at.value(QStringLiteral("Eins")).y() < at.value(QStringLiteral("Zwei")).y());
        for (int i = 0; i < 7; ++i)
            s->addChosen(Kind::file, QStringLiteral("/nonexistent/mehr"));
        QCOMPARE(view.rowTexts().size(), 8);
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(r.closed, 1);
    }

    // Without favourites the ring shows its symbol with the hint beneath it,
    // both in the middle, the words clear of the symbol's dots.
    void radialHintClearOfTheSymbol()
    {
        auto s = store({});
        Recorder r;
        QuickToolsView view(Mode::radial, *s, Prefs::shared(), nullptr, nullptr, nullptr, {}, r.actions());
        view.resize(QuickToolsController::size(Mode::radial));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto* centre = view.findChild<QLabel*>(QStringLiteral("radialCentre"));
        const auto* hint = view.findChild<QLabel*>(QStringLiteral("radialHint"));
        QVERIFY(centre && hint);
        QCOMPARE(hint->text(), QStringLiteral("Füge zuerst Favoriten hinzu."));
        QVERIFY(hint->isVisible() && centre->isVisible());
        QVERIFY2(!centre->geometry().intersects(hint->geometry()), "the hint is drawn over the symbol");
        QVERIFY(centre->geometry().bottom() < hint->geometry().top());
        QVERIFY(std::abs(centre->geometry().center().x() - hint->geometry().center().x()) <= 1);
        const QRect area = centre->parentWidget()->rect();
        QVERIFY(area.contains(centre->geometry()) && area.contains(hint->geometry()));
    }

    void paneEditsFavourites()
    {
        auto s = store({QStringLiteral("A")});
        QuickToolsSettings pane(*s, {QStringLiteral("Sichern")});
        QCOMPARE(pane.rowButtons().size(), 1);
        QVERIFY(!pane.rowButtons().at(0).at(0)->isEnabled() && !pane.rowButtons().at(0).at(1)->isEnabled());
        s->addChosen(Kind::file, QStringLiteral("/nonexistent/B"));
        s->addChosen(Kind::file, QStringLiteral("/nonexistent/C"));
        const auto buttons = pane.rowButtons();
        QVERIFY(!buttons.at(0).at(0)->isEnabled() && buttons.at(0).at(1)->isEnabled());
        QVERIFY(buttons.at(1).at(0)->isEnabled() && buttons.at(1).at(1)->isEnabled());
        QVERIFY(buttons.at(2).at(0)->isEnabled() && !buttons.at(2).at(1)->isEnabled());
        buttons.at(0).at(1)->click();
        QCOMPARE(s->favorites().at(0).title, QStringLiteral("B"));
        QCOMPARE(s->favorites().at(1).title, QStringLiteral("A"));
        pane.rowButtons().at(2).at(2)->click();
        QCOMPARE(s->favorites().size(), 2);
        // A shortcut by name: blanks alone add nothing; the field empties.
        QVERIFY(!pane.addShortcutButton()->isEnabled());
        pane.shortcutField()->setText(QStringLiteral("  "));
        QVERIFY(!pane.addShortcutButton()->isEnabled());
        pane.shortcutField()->setText(QStringLiteral(" Sichern "));
        pane.addShortcutButton()->click();
        QVERIFY(pane.shortcutField()->text().isEmpty());
        QCOMPARE(s->favorites().constLast().kind, Kind::shortcut);
        QCOMPARE(s->favorites().constLast().target, QStringLiteral("Sichern"));
        s->perform(s->favorites().constLast());
        QCOMPARE(shortcutsRun, QStringList{"Sichern"});
        s->remove(s->favorites().constLast());
        // The module is off here: the open buttons wait for it.
        for (QPushButton* b : pane.openButtons())
            QVERIFY(!b->isEnabled());
        pane.resize(520, 420);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            pane.grab().save(QStringLiteral(QUELLIX_TEST_DATA "/systemtools/pane.png"));
    }
};

QTEST_MAIN(TstQuickToolsView)
#include "tst_quick_tools_view.moc"
