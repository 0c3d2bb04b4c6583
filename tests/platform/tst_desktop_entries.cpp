// The desktop-entry reader over entries written into this test's own
// applications folder as Debian ships them.

#include "platform/desktop_entries.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TstDesktopEntries final : public QObject {
    Q_OBJECT
    QString apps;
    QTemporaryDir scratch;

private Q_SLOTS:
    void initTestCase()
    {
        // Entries of this test only: the system's folders are left out.
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        QVERIFY(!data.isEmpty());
        qputenv("XDG_DATA_DIRS", scratch.filePath(QStringLiteral("none")).toUtf8());
        apps = data + QStringLiteral("/applications/");
        write(apps + QStringLiteral("org.example.Notes.desktop"),
              "[Desktop Entry]\nType=Application\nName=Notes\nName[de]=Notizen\nName[de_CH]=Notizen CH\n"
              "Icon=accessories-text-editor\nStartupWMClass=ExampleNotes\nExec=touch " +
                  scratch.filePath(QStringLiteral("started")).toUtf8() + "\n");
        write(apps + QStringLiteral("hidden-tool.desktop"),
              "[Desktop Entry]\nType=Application\nName=Werkzeug\nNoDisplay=true\nExec=true\n");
        write(apps + QStringLiteral("xterm.desktop"), "[Desktop Entry]\nType=Application\nName=XTerm\nExec=true\n");
        write(apps + QStringLiteral("broken.desktop"), "[Desktop Entry]\nName=Kaputt\n");
    }

    void listsAndLooksUp()
    {
        auto entries = DesktopEntries::create();
        QStringList shown;
        for (const DesktopEntry& e : entries->all())
            shown << e.id;
        QCOMPARE(shown, (QStringList{QStringLiteral("org.example.Notes.desktop"), QStringLiteral("xterm.desktop")}));
        const auto notes = entries->byId(QStringLiteral("org.example.Notes.desktop"));
        QVERIFY(notes);
        QCOMPARE(notes->name, QStringLiteral("Notizen CH"));
        QCOMPARE(notes->iconName, QStringLiteral("accessories-text-editor"));
        QCOMPARE(notes->filePath, apps + QStringLiteral("org.example.Notes.desktop"));
        QVERIFY(entries->byId(QStringLiteral("hidden-tool.desktop")));
        QVERIFY(!entries->byId(QStringLiteral("hidden-tool.desktop"))->shouldShow);
        QVERIFY(!entries->byId(QStringLiteral("../applications/xterm.desktop")));
        // By WM_CLASS: StartupWMClass, else the id's name.
        QCOMPARE(entries->byWindowClass(QStringLiteral("examplenotes"), QString())->id, QStringLiteral("org.example.Notes.desktop"));
        QCOMPARE(entries->byWindowClass(QStringLiteral("XTerm"), QStringLiteral("xterm"))->id, QStringLiteral("xterm.desktop"));
        QCOMPARE(entries->appId(QStringLiteral("Unbekannt"), QStringLiteral("unbekannt")), QStringLiteral("Unbekannt"));
        // A path names an entry only when it is the installed file itself.
        QVERIFY(entries->byFilePath(apps + QStringLiteral("xterm.desktop")));
        write(scratch.filePath(QStringLiteral("xterm.desktop")), "[Desktop Entry]\nType=Application\nName=X\nExec=true\n");
        QVERIFY(!entries->byFilePath(scratch.filePath(QStringLiteral("xterm.desktop"))));
    }

    void reloadSeesEntriesAddedAndRemoved()
    {
        // The list is kept between calls and follows GIO's own news of a
        // change, with nobody asking it to look again.
        auto entries = DesktopEntries::create();
        const auto names = [&] {
            QStringList out;
            for (const DesktopEntry& e : entries->all())
                out << e.name;
            return out;
        };
        QCOMPARE(names(), (QStringList{QStringLiteral("Notizen CH"), QStringLiteral("XTerm")}));
        const QString paint = apps + QStringLiteral("org.example.Paint.desktop");
        write(paint, "[Desktop Entry]\nType=Application\nName=Malen\nExec=true\n");
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{QStringLiteral("Notizen CH"), QStringLiteral("Malen"), QStringLiteral("XTerm")}), patience);
        QVERIFY(QFile::remove(paint));
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{QStringLiteral("Notizen CH"), QStringLiteral("XTerm")}), patience);
    }

    void byNameOfABlankNameIsNone()
    {
        const QList<DesktopEntry> apps{{QStringLiteral("a.desktop"), QStringLiteral("Alpha")}};
        QVERIFY(!DesktopEntries::byName(QStringLiteral("  "), apps));
        QCOMPARE(DesktopEntries::byName(QStringLiteral("ALP"), apps)->id, QStringLiteral("a.desktop"));
    }

    void launchesInstalledEntriesOnly()
    {
        auto entries = DesktopEntries::create();
        QVERIFY(entries->launch(QStringLiteral("org.example.Notes.desktop")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(scratch.filePath(QStringLiteral("started"))), patience);
        QString error;
        QVERIFY(!entries->launch(QStringLiteral("gibt-es-nicht.desktop"), &error));
        QCOMPARE(error, QStringLiteral("Kein Programmeintrag «gibt-es-nicht.desktop» gefunden."));
    }
};

QTEST_GUILESS_MAIN(TstDesktopEntries)
#include "tst_desktop_entries.moc"
