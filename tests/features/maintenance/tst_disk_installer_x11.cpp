// The real program on its own X server with a stand-in udisksd on the
// test's bus: on the disk-image page "Disk-Image auswählen…", the image's
// path typed into the file dialog, "Installieren…" and "App kopieren" by
// pointer at screen coordinates: the AppImage lands in ~/Applications,
// executable; "Von Quellix geöffnetes Image auswerfen" unmounts it.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "dbus_mock.h"
#include "features/maintenance/disk_image_installer.h"
#include "features/maintenance/disk_installer_settings.h"
#include "features/maintenance/maintenance_confirm.h"
#include "platform/disk_images.h"
#include "support/off_screen.h"
#include "tray_session.h"

#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace X11Tools;

namespace {

QByteArray appImage() { return QByteArray("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11) + QByteArray(4096, 'x'); }

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/// The image as the page lays it out here: one folder for each image.
class LayoutImages final : public DiskImages {
public:
    QStringList mounted() override { return {}; }
    Attached attach(const QString& image) override { return {{image + QStringLiteral(".content")}, {}}; }
    bool detach(const QString&) override { return true; }
};

struct Spots {
    QPoint choose;
    QPoint install;
    QPoint eject;
    QPoint proceed;
};

} // namespace

class TstDiskInstallerX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    DBusMock::Service m_udisks;
    QString m_image;

    /// Where the page's buttons lie in the settings window once the image
    /// is open: the window's own layout at its first size, with the pane
    /// of an installer that has opened the same image.
    Spots paneSpots()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::diskInstaller, {Module::diskInstaller});
        const QRect shown = layout.rectOf(layout.pane());
        if (shown.isNull())
            return {};
        LayoutImages images;
        DiskImageInstaller::Parts parts;
        parts.images = &images;
        parts.chooseImage = [this] { return m_image; };
        parts.confirm = [](const QString&, const QString&, const QString&) { return true; };
        QTemporaryDir home;
        parts.home = home.path();
        DiskImageInstaller installer(std::move(parts));
        installer.chooseDiskImage();
        waitFor([&] { return !installer.busy(); }, 5000);
        // The same pane at the same width, laid out alone: its buttons from
        // its top left, which is where the window shows its own pane.
        DiskInstallerSettings pane(layout.prefs(), installer);
        OffScreen::layOut(pane, QSize(shown.width(), pane.sizeHint().height()));
        const auto at = [&pane, &shown](QWidget* w) { return shown.topLeft() + OffScreen::centreIn(pane, w); };
        const QList<QPushButton*> rows = pane.appsBox()->findChildren<QPushButton*>(QStringLiteral("install"));
        if (rows.isEmpty())
            return {};
        Spots spots{at(pane.chooseButton()), at(rows.first()), {}, {}};
        // The eject button where it is once the copy is made.
        installer.install(installer.apps().value(0));
        waitFor([&] { return !installer.busy(); }, 5000);
        pane.resize(shown.width(), pane.sizeHint().height());
        QCoreApplication::processEvents();
        spots.eject = at(pane.ejectButton());
        const std::unique_ptr<QMessageBox> box =
            MaintenanceAlert::box(QStringLiteral("«Tool» installieren?"),
                                  QStringLiteral("Die App wird nach %1 kopiert und nicht gestartet. Prüfe ihre Herkunft, bevor du "
                                                 "sie öffnest: hier wird nichts davon umgangen.")
                                      .arg(QDir::homePath() + QStringLiteral("/Applications/Tool.AppImage")),
                                  QStringLiteral("App kopieren"));
        spots.proceed = OffScreen::acceptButtonCentre(*box);
        return spots;
    }

    /// The window's picture, once it rests, for people and as a reference.
    static void keep(const QString& window, const char* name)
    {
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        const bool reference = qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1;
        if (folder.isEmpty() && !reference)
            return;
        const QRect r = screenRect(window);
        const QImage shot = settled([&] { return grabScreen(r); }, Unsettled::warns);
        if (!folder.isEmpty())
            shot.save(QDir(folder).filePath(QLatin1String(name)));
        if (reference)
            shot.save(QStringLiteral(QUELLIX_TEST_DATA "/maintenance/") + QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        QString why;
        const QString python = DBusMock::prepare(why);
        if (python.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(m_udisks.start(python, QStringLiteral("org.freedesktop.UDisks2"),
                               QStringLiteral(QUELLIX_TEST_DATA "/../support/udisks2_standin.py"), true));
        m_image = m_data.filePath(QStringLiteral("tool.iso"));
        QVERIFY(write(m_image, QByteArray(4096, '\0')));
        QVERIFY(write(m_image + QStringLiteral(".content/Tool.AppImage"), appImage()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("diskInstaller"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("diskInstaller")});
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void installsTheAppImageAndEjects()
    {
        const Spots spots = paneSpots();
        QVERIFY(!spots.install.isNull() && !spots.proceed.isNull());

        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Disk-Image-Installation"))).value(0)).isEmpty(), patience);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::activeWindow() == settings; }, patience),
                 "the settings window never became the active window");
        keep(settings, "disk-installer.png");
        QVERIFY(clickWhenDrawn(settings, spots.choose));
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = windowsNamed(QStringLiteral("Disk-Image auswählen")).value(0)).isEmpty(), patience);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::activeWindow() == dialog; }, patience),
                 "the file dialog never became the active window");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), m_image});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(DiskImages::shared().mounted() == QStringList{m_image + QStringLiteral(".content")}, patience);
        QVERIFY(clickWhenDrawn(settings, spots.install));
        keep(settings, "disk-installer-open.png");

        QString question;
        QTRY_VERIFY_WITH_TIMEOUT(!(question = windowsNamed(QStringLiteral("«Tool» installieren?")).value(0)).isEmpty(), patience);
        // Placed by the window manager once it is active.
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == question; }));
        QVERIFY(clickWhenDrawn(question, spots.proceed));
        const QString copy = QDir::homePath() + QStringLiteral("/Applications/Tool.AppImage");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy), patience);
        QVERIFY(QFileInfo(copy).isExecutable());
        QCOMPARE(QFileInfo(copy).size(), appImage().size());
        keep(settings, "disk-installer-installed.png");

        QVERIFY(clickWhenDrawn(settings, spots.eject));
        QTRY_VERIFY_WITH_TIMEOUT(DiskImages::shared().mounted().isEmpty(), patience);
        // The image stays as it was.
        QVERIFY(QFileInfo::exists(m_image + QStringLiteral(".content/Tool.AppImage")));
    }
};

QTEST_MAIN(TstDiskInstallerX11)
#include "tst_disk_installer_x11.moc"
