#include "cookie_db_fixture.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/downloads/download_settings.h"
#include "features/downloads/downloads.h"
#include "features/downloads/instagram_login.h"
#include "features/downloads/service/sign_in_files.h"
#include "features/downloads/views/download_page.h"
#include "features/downloads/views/download_row.h"
#include "features/downloads/views/format_chip.h"
#include "support/local_http_server.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "support/patience.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using Kind = DownloadItem::State::Kind;

class DownloadPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    LocalHttpServer server;

    static QString hintOf(DownloadPage& page) { return page.findChild<QLabel*>("hint")->text(); }
    static IslandPillButton* loadButton(DownloadPage& page) { return page.findChild<IslandPillButton*>("load"); }
    static FormatChip* chip(DownloadPage& page, const QString& title)
    {
        for (auto* c : page.findChildren<FormatChip*>("chip:" + title))
            if (!c->isHidden())
                return c;
        return nullptr;
    }
    static QStringList buttons(QWidget* row)
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (auto* b : row->findChildren<IslandIconButton*>())
            if (!b->isHidden())
                out << b->label();
        return out;
    }

private slots:
    void initTestCase()
    {
        qputenv("PATH", QByteArray(QUELLIX_TEST_DATA "/downloads/bin:") + qgetenv("PATH"));
        Toasts::setPresenter([](const Toast&, double) {});
        Prefs::shared().setDownloadFolder(folder.path());
        Downloads::shared();
    }

    void typedLinkLoadsWithReturn()
    {
        Downloads& store = Downloads::shared();
        QApplication::clipboard()->clear();
        DownloadPage page(store, Prefs::shared());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.findChild<QLabel*>("empty")->text(), QStringLiteral("Noch nichts geladen."));
        QVERIFY(!loadButton(page)->isEnabled());
        QCOMPARE(loadButton(page)->toolTip(), QStringLiteral("Zuerst einen Link einfügen"));

        // A refused service stays in the field.
        QTest::keyClicks(page.field(), "https://open.spotify.com/track/abc");
        QTest::keyClick(page.field(), Qt::Key_Return);
        QCOMPARE(page.field()->text(), QStringLiteral("https://open.spotify.com/track/abc"));
        QVERIFY(store.items().isEmpty());

        server.set("/bild.png", LocalHttpServer::Answer{200, "PNG", {}, 0, "image/png"});
        page.field()->setText(server.url("/bild.png").toString());
        QVERIFY(loadButton(page)->isEnabled());
        QTest::keyClick(page.field(), Qt::Key_Return);
        QVERIFY(page.field()->text().isEmpty());
        QCOMPARE(store.items().size(), 1);
        DownloadItem* item = store.items().first();
        QTRY_COMPARE_WITH_TIMEOUT(item->state().kind, Kind::done, 10000);
        QVERIFY(QFileInfo::exists(folder.filePath("bild.png")));
        QWidget* row = page.findChild<DownloadRow*>();
        QVERIFY(row);
        QTRY_COMPARE_WITH_TIMEOUT(row->findChild<QLabel*>("status")->text(), QStringLiteral("Fertig"), patience);
        QCOMPARE(buttons(row), (QStringList{"Im Dateimanager zeigen", "In die Ablage"}));
        QVERIFY(ControlAction::visibleWithoutAction(&page).isEmpty());
        QVERIFY(page.findChild<QPushButton*>("Leeren")->isVisibleTo(&page));
        store.clearFinished();
        QTRY_VERIFY_WITH_TIMEOUT(page.findChild<QLabel*>("empty"), patience);
    }

    void hints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chipTitle");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("warm");
        QTest::newRow("spaces") << "   " << "" << "Direkte Links auf Bilder, Videos und Musik. YouTube, Instagram, Vimeo & Co. mit yt-dlp." << false;
        QTest::newRow("no link") << "abc" << "" << "Das ist kein Web-Link (https://…)." << true;
        QTest::newRow("picture as video") << "https://x.org/a.png" << "" << "Datei-Link (Bild), wird so geladen, wie er ist." << false;
        QTest::newRow("picture as picture") << "https://x.org/a.png" << "Bild" << "Datei-Link, wird direkt geladen." << false;
        QTest::newRow("protected") << "https://www.netflix.com/title/1" << "" << "Dieser Dienst schützt seine Inhalte (DRM). Hier lädt Quellix nichts." << true;
        QTest::newRow("platform pictures") << "https://www.instagram.com/p/x" << "Bild" << "Lädt die Bilder des Beitrags (Karussell: alle)." << false;
    }
    void hints()
    {
        QFETCH(QString, text);
        QFETCH(QString, chipTitle);
        QFETCH(QString, hint);
        QFETCH(bool, warm);
        DownloadPage page(Downloads::shared(), Prefs::shared());
        page.field()->setText(text);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        if (!chipTitle.isEmpty()) {
            QTest::mouseClick(chip(page, chipTitle), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        QCOMPARE(hintOf(page), hint);
        QCOMPARE(page.hint().warm, warm);
    }

    void signInShowsOnThePageAndThePane()
    {
        DownloadSettings pane(Prefs::shared());
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const auto text = [&pane](const char* name) {
            auto* w = pane.findChild<QWidget*>(name);
            if (auto* b = qobject_cast<QPushButton*>(w))
                return b->isVisibleTo(&pane) ? b->text() : QString();
            auto* l = qobject_cast<QLabel*>(w);
            return l && l->isVisibleTo(&pane) ? l->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(text("signInState"), QStringLiteral("Nicht angemeldet"), patience);
        QCOMPARE(text("signIn"), QStringLiteral("Bei Instagram anmelden…"));
        QCOMPARE(text("signOut"), QString());
        QVERIFY(ControlAction::visibleWithoutAction(&pane).isEmpty());

        const QString profile = SignInFiles::profileFolder();
        QVERIFY(CookieDbFixture::write(profile, QStringLiteral("(1, '.instagram.com', 'sessionid', 'v', x'', '/', 0, 1)")));
        // Showing the page reads the sign-in: an Instagram load says it uses it.
        DownloadPage page(Downloads::shared(), Prefs::shared());
        page.field()->setText(QStringLiteral("https://www.instagram.com/p/x"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mouseClick(chip(page, "Bild"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(hintOf(page), QStringLiteral("Lädt die Bilder des Beitrags (Karussell: alle). Mit deinem Login."), patience);
        QTRY_COMPARE_WITH_TIMEOUT(text("signInState"), QStringLiteral("Angemeldet"), patience);
        QCOMPARE(text("signIn"), QStringLiteral("Neu anmelden…"));
        QCOMPARE(text("signOut"), QStringLiteral("Abmelden"));
        QVERIFY(text("fairRules").contains(QStringLiteral("nur mit deinem eigenen Instagram-Login")));
        QVERIFY(ControlAction::visibleWithoutAction(&pane).isEmpty());

        // Signing out without the window removes the profile all the same.
        QTest::mouseClick(pane.findChild<QPushButton*>("signOut"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text("signInState"), QStringLiteral("Nicht angemeldet"), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(profile), patience);
        QTRY_COMPARE_WITH_TIMEOUT(hintOf(page), QStringLiteral("Lädt die Bilder des Beitrags (Karussell: alle)."), patience);
    }

    void audioChipsWriteTheSetting()
    {
        Prefs::shared().setDownloadAudio(AudioFormat::m4a);
        DownloadPage page(Downloads::shared(), Prefs::shared());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!chip(page, "MP3"));
        QTest::mouseClick(chip(page, "Audio"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(chip(page, "MP3"), patience);
        QVERIFY(chip(page, "M4A")->selected());
        QTest::mouseClick(chip(page, "MP3"), Qt::LeftButton);
        QCOMPARE(Prefs::shared().downloadAudio(), AudioFormat::mp3);
        QTRY_VERIFY_WITH_TIMEOUT(chip(page, "MP3") && chip(page, "MP3")->selected(), patience);
        Prefs::shared().setDownloadAudio(AudioFormat::m4a);
    }

    // Pictures of the page and the pane for people to look at, written only
    // when QUELLIX_DOWNLOAD_SHOTS names a folder.
    void pictures()
    {
        const QString dir = qEnvironmentVariable("QUELLIX_DOWNLOAD_SHOTS");
        if (dir.isEmpty())
            QSKIP("QUELLIX_DOWNLOAD_SHOTS not set");
        Downloads& store = Downloads::shared();
        store.cancelAll();
        store.clearFinished();
        DownloadPage page(store, Prefs::shared());
        page.setStyleSheet(QStringLiteral("DownloadPage { background: black; }"));
        page.setAttribute(Qt::WA_StyledBackground);
        page.resize(640, 180);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.grab().save(QDir(dir).filePath("download_page_empty.png"));
        server.set("/bild.png", LocalHttpServer::Answer{200, "PNG", {}, 0, "image/png"});
        server.set("/weg.mp4", LocalHttpServer::Answer{404, "nope"});
        server.set("/haengt.mp4", LocalHttpServer::Answer{200, {}, LocalHttpServer::Answer::Kind::stall});
        DownloadItem* done = store.start(server.url("/bild.png"), DownloadFormat::image);
        DownloadItem* failed = store.start(server.url("/weg.mp4"), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(!done->active() && !failed->active(), patience);
        DownloadItem* loading = store.start(server.url("/haengt.mp4"), DownloadFormat::video);
        page.field()->setText(QStringLiteral("https://www.youtube.com/watch?v=abc"));
        QTest::qWait(200);
        page.grab().save(QDir(dir).filePath("download_page_rows.png"));
        store.cancel(loading);
        DownloadSettings pane(Prefs::shared());
        pane.resize(560, 640);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTest::qWait(300);
        pane.grab().save(QDir(dir).filePath("download_settings.png"));
    }

    void rowFollowsItsItem()
    {
        DownloadItem item(QUrl("https://x.org/a.mp4"), DownloadFormat::video);
        bool cancelled = false;
        bool retried = false;
        DownloadRow row(&item, {[&](DownloadItem*) { cancelled = true; }, [&](DownloadItem*) { retried = true; },
                                [](const QString&) {}, [](const QString&) {}});
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const auto status = [&row] { return row.findChild<QLabel*>("status"); };
        QCOMPARE(status()->text(), QStringLiteral("Wird vorbereitet …"));
        QCOMPARE(buttons(&row), QStringList{"Abbrechen"});
        item.setState(DownloadItem::State::loading());
        item.setBytes(2048);
        QVERIFY(status()->text().startsWith(QStringLiteral("Lädt … ")));
        item.setState(DownloadItem::State::loading(0.999));
        QVERIFY(status()->isHidden());
        QCOMPARE(row.findChild<QWidget*>("bar")->accessibleName(), QStringLiteral("Lädt, 99 Prozent"));
        item.setState(DownloadItem::State::failed("Nicht gefunden (404)"));
        QCOMPARE(status()->text(), QStringLiteral("Nicht gefunden (404)"));
        QCOMPARE(buttons(&row), QStringList{"Nochmals versuchen"});
        QTest::mouseClick(row.findChild<IslandIconButton*>("Nochmals versuchen"), Qt::LeftButton);
        QVERIFY(retried && !cancelled);
        QCOMPARE(DownloadRow::percentLabel(1.0), QStringLiteral("Lädt, 100 Prozent"));
    }
};

QTEST_MAIN(DownloadPageTest)
#include "tst_download_page.moc"
