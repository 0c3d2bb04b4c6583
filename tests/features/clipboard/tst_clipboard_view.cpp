#include "clipboard_fixture.h"

#include "features/clipboard/clipboard_view.h"
#include "features/clipboard/paste_back.h"
#include "platform/fake/window_system_fake.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TstClipboardView final : public QObject {
    Q_OBJECT
    std::unique_ptr<ClipboardFixture> f;
    int closed = 0;
    int pasted = 0;

    std::unique_ptr<ClipboardView> view()
    {
        ClipboardView::Actions actions;
        actions.close = [this] { ++closed; };
        actions.pasteBack = [this] { ++pasted; };
        auto v = std::make_unique<ClipboardView>(*f->history, *f->prefs, actions);
        v->resize(420, 440);
        v->show();
        return v;
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static QString title(ClipboardView& v) { return v.emptyState()->findChildren<QLabel*>().at(1)->text(); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ClipboardFixture>(QStringLiteral("view"));
        f->now = QDateTime::currentDateTimeUtc().addSecs(-120);
        f->history->start();
        closed = pasted = 0;
    }
    void cleanup() { f.reset(); }

    void anUnwatchedSessionSaysSoNotThatNothingWasCopied()
    {
        const QString notice = QStringLiteral("Der Verlauf der Zwischenablage braucht eine X11-Sitzung oder einen Desktop, der die "
                                              "Zwischenablage beobachten lässt (etwa sway oder KDE).");
        f->make(false, notice);
        f->history->start();
        auto v = view();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        QCOMPARE(title(*v), QStringLiteral("Der Verlauf sieht nichts"));
        QStringList texts;
        for (const QLabel* l : v->emptyState()->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY2(texts.contains(notice), qPrintable(texts.join(u'|')));
        v->searchField()->setText(QStringLiteral("x"));
        QCOMPARE(title(*v), QStringLiteral("Nichts gefunden"));
    }

    void emptyAndNoMatch()
    {
        auto v = view();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        QVERIFY(v->emptyState()->isVisible());
        QCOMPARE(title(*v), QStringLiteral("Noch nichts kopiert"));
        QCOMPARE(v->countLabel()->text(), QStringLiteral("0 Einträge"));
        QVERIFY(!v->clearButton()->isEnabled());
        keepPicture(*v, "window_empty.png", v->palette().color(QPalette::Window));
        // Only blanks in an empty history: nothing found, as typed.
        v->searchField()->setText(QStringLiteral("  "));
        QCOMPARE(title(*v), QStringLiteral("Nichts gefunden"));
        f->history->ingest(QStringLiteral("Übersicht Q3"));
        f->history->ingest(QStringLiteral("Kaffee"));
        settle();
        QCOMPARE(v->rows().size(), 2);
        v->searchField()->setText(QStringLiteral("Banane"));
        QVERIFY(v->emptyState()->isVisible());
        QCOMPARE(v->countLabel()->text(), QStringLiteral("2 Einträge"));
        keepPicture(*v, "window_no_match.png", v->palette().color(QPalette::Window));
        // Return with nothing found does nothing.
        QTest::keyClick(v->searchField(), Qt::Key_Return);
        QCOMPARE(closed, 0);
        QVERIFY(f->watch->writes == 0);
        v->searchField()->setText(QStringLiteral("ubersicht"));
        settle();
        QCOMPARE(v->rows().size(), 1);
        QTest::keyClick(v->searchField(), Qt::Key_Return);
        QCOMPARE(f->watch->written->text(), QStringLiteral("Übersicht Q3"));
        QCOMPARE(closed, 1);
    }

    void rowsPinsAndClearing()
    {
        QTemporaryDir dir;
        f->history->ingest(QStringLiteral("Meine IBAN CH93 0076 2011 6238 5295 7"));
        ClipboardOffer files;
        files.kind = ClipboardOffer::Kind::files;
        files.paths = {dir.filePath(QStringLiteral("Rechnung.pdf"))};
        f->watch->offer(files);
        f->history->ingest(QStringLiteral("git push --force-with-lease origin main"));
        auto v = view();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        auto row = [&v](int i) { return v->rows().at(i); };
        // Only text rows have a pin.
        QVERIFY(!row(1)->findChild<QToolButton*>(QStringLiteral("pin")));
        QVERIFY(row(1)->findChild<QToolButton*>(QStringLiteral("remove")));
        QToolButton* pin = row(2)->findChild<QToolButton*>(QStringLiteral("pin"));
        QCOMPARE(pin->toolTip(), QStringLiteral("Anheften und speichern"));
        pin->click();
        settle();
        // The pinned row moves to the top with the other symbol.
        QCOMPARE(row(0)->findChild<QLabel*>(QStringLiteral("preview"))->text(), QStringLiteral("Meine IBAN CH93 0076 2011 6238 5295 7"));
        pin = row(0)->findChild<QToolButton*>(QStringLiteral("pin"));
        QCOMPARE(pin->property("symbol").toString(), QStringLiteral("pin.fill"));
        QCOMPARE(pin->toolTip(), QStringLiteral("Lösen"));
        keepPicture(*v, "window_list.png", v->palette().color(QPalette::Window));
        // Removing keeps the window open.
        row(2)->findChild<QToolButton*>(QStringLiteral("remove"))->click();
        settle();
        QCOMPARE(v->rows().size(), 2);
        QCOMPARE(closed, 0);
        QVERIFY(v->clearButton()->isEnabled());
        v->clearButton()->click();
        settle();
        QCOMPARE(v->rows().size(), 1);
        QVERIFY(!v->clearButton()->isEnabled());
        QCOMPARE(v->countLabel()->text(), QStringLiteral("1 Eintrag"));
    }

    void choosingAnEntry_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("copy only") << false;
        QTest::newRow("direct paste") << true;
    }

    void choosingAnEntry()
    {
        QFETCH(bool, direct);
        f->prefs->setClipboardDirectPaste(direct);
        f->history->ingest(QStringLiteral("Grüsse"));
        auto v = view();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        QWidget* row = v->rows().first();
        QCOMPARE(row->accessibleDescription(), direct ? QStringLiteral("Einfügen") : QStringLiteral("Kopieren"));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        QCOMPARE(f->watch->written->text(), QStringLiteral("Grüsse"));
        QCOMPARE(closed, 1);
        QCOMPARE(pasted, direct ? 1 : 0);
    }

    void nothingIsPastedWhenNothingWasCopied()
    {
        f->prefs->setClipboardDirectPaste(true);
        ClipboardOffer files;
        files.kind = ClipboardOffer::Kind::files;
        files.paths = {QStringLiteral("/nicht/mehr/da.txt")};
        f->watch->offer(files);
        auto v = view();
        v->use(f->history->list().items.first());
        QCOMPARE(pasted, 0);
        QCOMPARE(f->watch->writes, 0);
    }

    void pasteWaitsForTheWindowBefore()
    {
        FakeWindowSystem windows;
        const quint32 editor = windows.add(QStringLiteral("Gedit"), QStringLiteral("Notiz"), QRect(0, 0, 400, 300), 100);
        const quint32 own = windows.add(QStringLiteral("quellix"), QStringLiteral("Zwischenablage"), QRect(0, 0, 420, 440), 7);
        int pastes = 0;
        QStringList notices;
        PasteBack back(windows, 7, [] { return true; }, [&] { ++pastes; }, [&](const QString& t) { notices << t; });
        QSignalSpy done(&back, &PasteBack::finished);
        windows.activate(editor);
        back.remember();
        windows.activate(own); // the clipboard window takes the keyboard
        back.pasteIntoPrevious();
        QCOMPARE(windows.active, editor);
        QCOMPARE(pastes, 1);
        QVERIFY(notices.isEmpty());
        // Opened over one of our own windows: nothing to go back to.
        windows.activate(own);
        back.remember();
        QCOMPARE(back.remembered(), 0u);
        back.pasteIntoPrevious();
        QCOMPARE(pastes, 1);
        QCOMPARE(notices.size(), 1);
    }

    void focusThatDoesNotReturnOnlyCopies()
    {
        // A window manager that gives the keyboard straight back to us.
        FakeWindowSystem windows;
        const quint32 editor = windows.add(QStringLiteral("Gedit"), QStringLiteral("Notiz"), QRect(0, 0, 400, 300), 100);
        const quint32 own = windows.add(QStringLiteral("quellix"), QStringLiteral("Zwischenablage"), QRect(0, 0, 420, 440), 7);
        windows.activate(editor);
        int pastes = 0;
        QStringList notices;
        PasteBack back(windows, 7, [] { return true; }, [&] { ++pastes; }, [&](const QString& t) { notices << t; });
        back.remember();
        windows.activate(own);
        connect(&windows, &WindowSystem::activeWindowChanged, this, [&windows, own](quint32) { windows.active = own; });
        QSignalSpy done(&back, &PasteBack::finished);
        back.pasteIntoPrevious();
        QVERIFY(done.wait(1000));
        QCOMPARE(done.first().first().toBool(), false);
        QCOMPARE(pastes, 0);
        QCOMPARE(notices, QStringList{"Nur kopiert: Das Fenster davor liess sich nicht zurückholen."});
    }
};

QTEST_MAIN(TstClipboardView)
#include "tst_clipboard_view.moc"
