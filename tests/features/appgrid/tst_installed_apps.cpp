// The installed applications as Debian ships their desktop entries: read
// from temporary XDG folders through the program's one desktop-entry reader.

#include "features/appgrid/app_grid_controller.h"
#include "platform/desktop_entries.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir* root = nullptr;

QString path(const QString& relative) { return root->filePath(relative); }

void write(const QString& relative, const QByteArray& text, QFile::Permissions permissions = {})
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    if (permissions)
        f.setPermissions(permissions);
}

QByteArray entry(const QByteArray& name, const QByteArray& more = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %U\n" + more;
}

/// The folders and entries, written before anything asks for desktop entries.
void prepare()
{
    const QString home = QStringLiteral("home/applications/");
    const QString system = QStringLiteral("system/applications/");
    write(home + QStringLiteral("twice.desktop"), entry("Eigene Fassung"));
    write(system + QStringLiteral("twice.desktop"), entry("Systemfassung"));
    write(system + QStringLiteral("hidden-nodisplay.desktop"), entry("Unsichtbar", "NoDisplay=true\n"));
    write(system + QStringLiteral("hidden-hidden.desktop"), entry("Gelöscht", "Hidden=true\n"));
    write(system + QStringLiteral("hidden-kde.desktop"), entry("Nur KDE", "OnlyShowIn=KDE;\n"));
    write(system + QStringLiteral("hidden-tryexec.desktop"), entry("Fehlt", "TryExec=/nonexistent/quellix-test\n"));
    write(system + QStringLiteral("gnome-only.desktop"), entry("Nur GNOME", "OnlyShowIn=GNOME;\n"));
    write(system + QStringLiteral("org.example.Rechner.desktop"),
          entry("Calculator", "Name[de]=Rechner\nName[de_CH]=Taschenrechner\nName[fr]=Calculatrice\n"));
    write(system + QStringLiteral("tool9.desktop"), entry("Werkzeug 9"));
    write(system + QStringLiteral("tool10.desktop"), entry("Werkzeug 10"));
    write(system + QStringLiteral("broken.desktop"), "this is no desktop entry\n\x01\x02");
    write(system + QStringLiteral("noexec.desktop"), "[Desktop Entry]\nType=Application\nName=Ohne Befehl\n");
    write(QStringLiteral("flatpak/exports/share/applications/org.example.Flach.desktop"), entry("Flach aus Flatpak"));
    write(QStringLiteral("Applications/Karte.AppImage"), "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(QStringLiteral("Applications/Nicht.AppImage"), "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner);
    qputenv("XDG_DATA_HOME", path(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", (path(QStringLiteral("system")) + QLatin1Char(':') + path(QStringLiteral("flatpak/exports/share"))).toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("LANGUAGE", "de_CH");
    qputenv("LC_ALL", "C.UTF-8");
}

} // namespace

class TstInstalledApps final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listAsTheDesktopShowsIt()
    {
        auto entries = DesktopEntries::create();
        const QList<AppEntry> apps = AppGridController::installedApps(*entries, path(QStringLiteral("Applications")), QStringLiteral("de-CH"));
        QStringList names;
        for (const AppEntry& a : apps)
            names << a.name;
        // The home folder's entry hides the system's of the same id; hidden,
        // other-desktop, missing-program and broken entries stay out;
        // localised names; numbers by value; the Flatpak export and the
        // executable AppImage join.
        QCOMPARE(names, (QStringList{"Eigene Fassung", "Flach aus Flatpak", "Karte", "Nur GNOME", "Taschenrechner", "Werkzeug 9",
                                     "Werkzeug 10"}));
        const auto image = std::find_if(apps.cbegin(), apps.cend(), [](const AppEntry& a) { return a.name == QLatin1String("Karte"); });
        QCOMPARE(image->url, path(QStringLiteral("Applications/Karte.AppImage")));
        const auto rechner = std::find_if(apps.cbegin(), apps.cend(), [](const AppEntry& a) { return a.name == QLatin1String("Taschenrechner"); });
        QCOMPARE(rechner->url, QStringLiteral("org.example.Rechner.desktop"));
    }

    void missingAppImageFolderIsSkipped()
    {
        auto entries = DesktopEntries::create();
        QVERIFY(!AppGridController::installedApps(*entries, path(QStringLiteral("nowhere")), QStringLiteral("de-CH")).isEmpty());
    }

    void failedLaunchIsReported()
    {
        QString error;
        QVERIFY(!AppGridController::launch(AppEntry{QStringLiteral("gone.desktop"), QStringLiteral("Weg"), {}}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!AppGridController::launch(AppEntry{path(QStringLiteral("Applications/Nicht.AppImage")), QStringLiteral("Nicht"), {}}, &error));
        QCOMPARE(error, QStringLiteral("«Nicht» konnte nicht gestartet werden."));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    root = &dir;
    prepare();
    QApplication app(argc, argv);
    TstInstalledApps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installed_apps.moc"
