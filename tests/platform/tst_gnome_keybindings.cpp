// Quellix's shortcuts as GNOME custom keybindings, against GSettings' keyfile
// backend in the test's own configuration folder, read back the way GNOME's
// tools read them (the gsettings program).

#include "platform/freedesktop/gnome_keybindings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#undef signals
#include <glib.h>

namespace {

const QString listSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString entrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QString base = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
const QString program = QStringLiteral("/opt/my apps/quel'lix");

QString gsettings(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString entry(const QString& path, const QString& key)
{
    return gsettings({QStringLiteral("get"), entrySchema + QLatin1Char(':') + path, key});
}

QString list() { return gsettings({QStringLiteral("get"), listSchema, QStringLiteral("custom-keybindings")}); }

QString keyfile()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/glib-2.0/settings/keyfile");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The keys stored under our keybindings' groups (the keyfile backend keeps
/// an emptied group's header, which GNOME reads as nothing).
QStringList storedOf(const QString& name)
{
    QStringList keys;
    bool inside = false;
    for (const QString& line : keyfile().split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inside = line.contains(name);
        else if (inside && !line.trimmed().isEmpty())
            keys << line;
    }
    return keys;
}

/// The command line as GNOME splits it before it starts the command.
QStringList argv(const QString& command)
{
    QStringList out;
    gchar** parts = nullptr;
    if (g_shell_parse_argv(command.toUtf8().constData(), nullptr, &parts, nullptr)) {
        for (gchar** p = parts; *p; ++p)
            out << QString::fromUtf8(*p);
        g_strfreev(parts);
    }
    return out;
}

} // namespace

class TstGnomeKeybindings final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qgetenv("GSETTINGS_BACKEND") != "keyfile")
            QSKIP("needs GSETTINGS_BACKEND=keyfile");
        if (!GnomeKeybindings::available())
            QSKIP("needs GNOME's keybinding schema (gnome-settings-daemon-common)");
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            QSKIP("needs gsettings (libglib2.0-bin)");
    }

    void writesOursAndLeavesTheUsersAlone()
    {
        // The user's own keybinding, as GNOME's settings write it.
        const QString own = base + QStringLiteral("custom0/");
        gsettings({QStringLiteral("set"), listSchema, QStringLiteral("custom-keybindings"), "['" + own + "']"});
        gsettings({QStringLiteral("set"), entrySchema + ':' + own, QStringLiteral("name"), QStringLiteral("Terminal")});
        gsettings({QStringLiteral("set"), entrySchema + ':' + own, QStringLiteral("command"), QStringLiteral("gnome-terminal")});
        gsettings({QStringLiteral("set"), entrySchema + ':' + own, QStringLiteral("binding"), QStringLiteral("<Super>t")});

        const GnomeKeybindings writer(program);
        QVERIFY(writer.write({{HotKeyAction::toggleIsland, Shortcut{34, 6400}},
                              {HotKeyAction::captureArea, Shortcut{23, 2816}},
                              {HotKeyAction::grid, Shortcut{0xFFFF, 6400}}}));
        const QString island = base + QStringLiteral("quellix-toggleIsland/");
        const QString area = base + QStringLiteral("quellix-captureArea/");
        // A key without a name is left out rather than written unusable.
        QCOMPARE(list(), QString("['" + own + "', '" + island + "', '" + area + "']"));
        QCOMPARE(entry(island, QStringLiteral("binding")), QStringLiteral("'<Control><Alt><Super>i'"));
        QCOMPARE(entry(island, QStringLiteral("name")), QStringLiteral("'Quellix: Insel öffnen und schliessen'"));
        QCOMPARE(entry(area, QStringLiteral("binding")), QStringLiteral("'<Alt><Shift><Super>5'"));
        const QList<GnomeKeybindings::Entry> written = writer.written();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0).path, island);
        // GNOME splits the command into the program, whatever its path holds, and our arguments.
        QCOMPARE(argv(written.at(0).command),
                 (QStringList{program, QStringLiteral("--action"), QStringLiteral("toggleIsland")}));
        QCOMPARE(argv(written.at(1).command), (QStringList{program, QStringLiteral("--action"), QStringLiteral("captureArea")}));

        // Writing again replaces ours: one that is gone leaves no keys behind.
        QVERIFY(writer.write({{HotKeyAction::toggleIsland, Shortcut{34, 4352}}}));
        QCOMPARE(list(), QString("['" + own + "', '" + island + "']"));
        QCOMPARE(entry(island, QStringLiteral("binding")), QStringLiteral("'<Control><Super>i'"));
        QCOMPARE(storedOf(QStringLiteral("quellix-captureArea")), QStringList());

        QVERIFY(writer.remove());
        QCOMPARE(list(), QString("['" + own + "']"));
        QVERIFY(writer.written().isEmpty());
        QCOMPARE(storedOf(QStringLiteral("quellix-")), QStringList());
        QCOMPARE(entry(own, QStringLiteral("name")), QStringLiteral("'Terminal'"));
        QCOMPARE(entry(own, QStringLiteral("command")), QStringLiteral("'gnome-terminal'"));
        QCOMPARE(entry(own, QStringLiteral("binding")), QStringLiteral("'<Super>t'"));
    }
};

QTEST_GUILESS_MAIN(TstGnomeKeybindings)
#include "tst_gnome_keybindings.moc"
