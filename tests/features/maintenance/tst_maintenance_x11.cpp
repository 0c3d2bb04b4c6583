// The real program on its own X server: the cleaner's page opened from the
// tray menu, "Alte Ordner suchen", an item ticked, "Auswahl in den
// Papierkorb…" and the question answered, all by pointer at screen
// coordinates. The old cache folder ends in the Trash; the folder its link
// points to, outside the cache, stays whole.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "features/maintenance/cleaner_settings.h"
#include "features/maintenance/cleaner_store.h"
#include "features/maintenance/maintenance_confirm.h"
#include "maintenance_tree.h"
#include "support/off_screen.h"
#include "tray_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace X11Tools;
using namespace MaintenanceTree;

namespace {

struct Spots {
    QPoint scan;
    QPoint firstRow;
    QPoint trash;
    QPoint proceed;
};

} // namespace

class TstMaintenanceX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QString m_cache;
    QString m_outside;

    /// Where the pane's controls lie in the settings window after a scan of
    /// the same folders, from the window's own layout at its first size.
    static Spots paneSpots()
    {
        CleanerStore& store = CleanerStore::shared();
        store.scan();
        waitFor([&] { return !store.busy(); }, 10000);
        const OffScreen::SettingsWindow layout(SettingsPage::cleaner, {Module::cleaner});
        auto* pane = layout.pane<CleanerSettings>();
        if (!pane)
            return {};
        const QList<QCheckBox*> rows = pane->foundBox()->findChildren<QCheckBox*>();
        if (rows.isEmpty())
            return {};
        Spots spots{layout.centreOf(pane->scanButton()), layout.nearLeft(rows.first(), 8),
                    layout.centreOf(pane->trashButton()), {}};
        const std::unique_ptr<QMessageBox> box = MaintenanceAlert::box(
            QStringLiteral("1 Cache-/Log-Ordner in den Papierkorb?"),
            MaintenanceAlert::withPaths(QStringLiteral("Beende betroffene Apps zuerst. Dateien werden nicht endgültig gelöscht."),
                                        {rows.first()->property("path").toString()}),
            QStringLiteral("In den Papierkorb"));
        spots.proceed = OffScreen::acceptButtonCentre(*box);
        return spots;
    }

    static void keep(const QString& window, const char* name) { X11Tools::keepShot(screenRect(window), name); }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        m_cache = MaintenanceFiles::cleanerRoots().first();
        m_outside = MaintenanceFiles::home() + QStringLiteral("/Dokumente");
        QVERIFY(write(m_cache + QStringLiteral("/old-viewer/thumbs.db"), 250000));
        QVERIFY(write(m_outside + QStringLiteral("/precious.txt"), 4000));
        QVERIFY(link(m_outside, m_cache + QStringLiteral("/old-viewer/documents")));
        QVERIFY(age(m_cache + QStringLiteral("/old-viewer"), 30));
        QVERIFY(write(m_cache + QStringLiteral("/fresh/now.bin"), 400000));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("cleaner"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("cleaner")});
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void scanAndTrashAnOldCacheFolder()
    {
        const Spots spots = paneSpots();
        QVERIFY(!spots.firstRow.isNull() && !spots.proceed.isNull());

        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Bereinigen"))).value(0)).isEmpty(), patience);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::activeWindow() == settings; }, patience),
                 "the settings window never became the active window");
        QVERIFY(clickWhenDrawn(settings, spots.scan));
        QVERIFY(clickWhenDrawn(settings, spots.firstRow));
        keep(settings, "cleaner-found.png");
        QVERIFY(clickWhenDrawn(settings, spots.trash));

        const QString title = QStringLiteral("1 Cache-/Log-Ordner in den Papierkorb?");
        QString question;
        QTRY_VERIFY_WITH_TIMEOUT(!(question = windowsNamed(title).value(0)).isEmpty(), patience);
        // Placed by the window manager once it is active.
        QVERIFY(waitFor([&] { return activeWindow() == question; }));
        keepShotAtRest(screenRect(question), "cleaner-confirm.png");
        QVERIFY(clickWhenDrawn(question, spots.proceed));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_cache + QStringLiteral("/old-viewer")), patience);

        const QString trash = MaintenanceFiles::xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))
            + QStringLiteral("/Trash/files/old-viewer");
        QVERIFY(QFileInfo::exists(trash + QStringLiteral("/thumbs.db")));
        QVERIFY(QFileInfo(trash + QStringLiteral("/documents")).isSymLink());
        QCOMPARE(QFile(m_outside + QStringLiteral("/precious.txt")).size(), 4000);
        QVERIFY(QFileInfo::exists(m_cache + QStringLiteral("/fresh/now.bin")));
        keepShotAtRest(screenRect(settings), "cleaner-trashed.png");
    }
};

QTEST_MAIN(TstMaintenanceX11)
#include "tst_maintenance_x11.moc"
