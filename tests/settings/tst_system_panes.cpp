// The panes that belong to no feature: shortcuts with the recorder, general
// with backups, appearance and permissions.

#include "app/login_item.h"
#include "app/product_settings_shell.h"
#include "app/windows.h"
#include "core/backup.h"
#include "core/defaults.h"
#include "core/hot_keys.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "platform/fake/fake_desktop_settings.h"
#include "platform/fake/hot_key_grabber_fake.h"
#include "platform/freedesktop/gnome_keybindings.h"
#include "settings/appearance_settings.h"
#include "settings/backup_readers.h"
#include "settings/backup_ui.h"
#include "settings/general_settings.h"
#include "ui/permission_row.h"
#include "settings/permission_settings.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_settings.h"
#include "ui/theme.h"
#include "support/patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using Outcome = ShortcutRecorder::Outcome;

namespace {

constexpr quint32 kC = 8;  // stored key code of C
constexpr quint32 kCtrlAlt = Shortcut::control | Shortcut::option;

/// A key press as the X server reports it: the native key code decides.
void press(QWidget* target, int qtKey, quint32 storedCode, Qt::KeyboardModifiers modifiers)
{
    const quint32 native = HotKeyGrabber::nativeKeyCode(storedCode).value_or(0);
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, native, 0, 0);
    QApplication::sendEvent(target, &event);
}

/// The file dialogs and the question of the backup flows, answered as set.
class AnsweredDialogs final : public BackupUI::Dialogs {
public:
    std::optional<QString> saveAs;
    std::optional<QString> open;
    bool confirm = false;
    QString proposed;

    std::optional<QString> saveFile(QWidget*, const QString& p) override
    {
        proposed = p;
        return saveAs;
    }
    std::optional<QString> openFile(QWidget*) override { return open; }
    bool confirmImport(QWidget*) override { return confirm; }
};

/// True while a process runs whose command line names `path`: the restart's
/// helper waits with it for this process to end.
bool runningWith(const QString& path)
{
    const QByteArray wanted = QFile::encodeName(path);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(wanted))
            return true;
    }
    return false;
}
} // namespace

class TestSystemPanes final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<Defaults> m_keyStore;
    int m_suite = 0;
    // The program's login item and windows behind the general pane.
    ProductSettingsShell m_shell;

    Prefs& fresh(const ModuleSet& modules = {})
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("system-panes-%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setModules(modules);
        m_prefs->setOnboarded(true);
        return *m_prefs;
    }

    /// A shortcut table of its own on a grabber that refuses `taken`.
    std::unique_ptr<HotKeys> keysOn(FakeHotKeyGrabber& grabber)
    {
        m_keyStore = std::make_unique<Defaults>(QStringLiteral("system-panes-keys-%1").arg(++m_suite));
        m_keyStore->removeAll();
        auto keys = std::make_unique<HotKeys>(*m_keyStore);
        keys->setRegistrar(&grabber);
        keys->setEnabledRule([](HotKeyAction) { return true; });
        keys->refresh();
        return keys;
    }

private Q_SLOTS:
    // ---- shortcuts ---------------------------------------------------------

    void recorderOutcome_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("outcome");
        const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier, meta = Qt::MetaModifier;
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << 53 << 0 << int(Outcome::cancel);
        QTest::newRow("Super+Esc cancels too") << int(Qt::Key_Escape) << 53 << meta << int(Outcome::cancel);
        QTest::newRow("Strg alone") << int(Qt::Key_Control) << -1 << ctrl << int(Outcome::keepRecording);
        QTest::newRow("Super alone") << int(Qt::Key_Super_L) << -1 << meta << int(Outcome::keepRecording);
        QTest::newRow("A") << int(Qt::Key_A) << 0 << 0 << int(Outcome::keepRecording);
        QTest::newRow("Umschalt+A") << int(Qt::Key_A) << 0 << shift << int(Outcome::keepRecording);
        QTest::newRow("unknown key") << int(Qt::Key_F35) << -1 << ctrl << int(Outcome::keepRecording);
        QTest::newRow("Strg+Alt+C") << int(Qt::Key_C) << 8 << (ctrl | alt) << int(Outcome::record);
        QTest::newRow("Super+Umschalt+5") << int(Qt::Key_5) << 23 << (meta | shift) << int(Outcome::record);
    }
    void recorderOutcome()
    {
        QFETCH(int, key);
        QFETCH(int, code);
        QFETCH(int, modifiers);
        QFETCH(int, outcome);
        const auto stored = code < 0 ? std::nullopt : std::optional<quint32>(quint32(code));
        QCOMPARE(int(ShortcutRecorder::judge(key, stored, Qt::KeyboardModifiers(modifiers))), outcome);
    }

    void footer_data()
    {
        QTest::addColumn<QSet<HotKeyAction>>("unavailable");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("text");
        QTest::newRow("all free") << QSet<HotKeyAction>{} << QString()
                                  << "Klicke auf einen Kurzbefehl und drücke die neuen Tasten, mindestens mit Strg, Alt "
                                     "oder Super. Esc bricht ab.";
        QTest::newRow("two taken, sorted")
            << QSet<HotKeyAction>{HotKeyAction::snapCenter, HotKeyAction::commandBar} << QString()
            << "Von einer anderen App belegt und darum ohne Wirkung: Befehlsleiste, Fenster zentrieren. Wähle dort eine "
               "andere Kombination.";
        QTest::newRow("no X11 session") << QSet<HotKeyAction>{HotKeyAction::snapCenter}
                                        << "Globale Kurzbefehle brauchen eine X11-Sitzung."
                                        << "Globale Kurzbefehle brauchen eine X11-Sitzung.";
    }
    void footer()
    {
        QFETCH(QSet<HotKeyAction>, unavailable);
        QFETCH(QString, notice);
        QFETCH(QString, text);
        QCOMPARE(ShortcutSettings::footer(unavailable, notice), text);
    }

    void keyNames()
    {
        QCOMPARE((Shortcut{36, kCtrlAlt | Shortcut::command}).keyNames(), QStringLiteral("Strg+Alt+Super+Eingabe"));
        QCOMPARE((Shortcut{53, Shortcut::shift | Shortcut::control}).keyNames(), QStringLiteral("Strg+Umschalt+Esc"));
        QCOMPARE(ShortcutSettings::buttonText(std::nullopt, false), QStringLiteral("–"));
        QCOMPARE(ShortcutSettings::buttonText(Shortcut{36, kCtrlAlt}, true), QStringLiteral("Tasten drücken…"));
    }

    void recordTakesTheCombinationFromAnotherAction()
    {
        FakeHotKeyGrabber grabber;
        grabber.labels.insert(kC, QStringLiteral("c"));
        auto keys = keysOn(grabber);
        const Shortcut ctrlAltC{kC, kCtrlAlt};
        keys->change(HotKeyAction::commandBar, ctrlAltC);
        const Shortcut before = *keys->shortcut(HotKeyAction::snapCenter);
        ShortcutSettings pane(fresh(), *keys);
        QPushButton* button = pane.button(HotKeyAction::snapCenter);
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Tasten drücken…"));
        QVERIFY(keys->paused);
        // The grabs are given back, so the combination reaches the window.
        QVERIFY(grabber.grabbed().isEmpty());

        // Neither a plain nor a shifted key records.
        press(button, Qt::Key_A, 0, Qt::NoModifier);
        press(button, Qt::Key_A, 0, Qt::ShiftModifier);
        QCOMPARE(button->text(), QStringLiteral("Tasten drücken…"));
        QCOMPARE(*keys->shortcut(HotKeyAction::snapCenter), before);

        press(button, Qt::Key_C, kC, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(*keys->shortcut(HotKeyAction::snapCenter), ctrlAltC);
        QCOMPARE(button->text(), QStringLiteral("Strg+Alt+C"));
        QVERIFY(!keys->shortcut(HotKeyAction::commandBar));
        QCOMPARE(pane.button(HotKeyAction::commandBar)->text(), QStringLiteral("–"));
        QVERIFY(!keys->paused);
        QVERIFY(grabber.press(ctrlAltC));
    }

    void escapeAndAnotherRowCancel()
    {
        FakeHotKeyGrabber grabber;
        auto keys = keysOn(grabber);
        ShortcutSettings pane(fresh(), *keys);
        QPushButton* first = pane.button(HotKeyAction::grid);
        QPushButton* second = pane.button(HotKeyAction::stack);
        const QString firstText = first->text();
        first->click();
        second->click();
        QCOMPARE(first->text(), firstText);
        QCOMPARE(second->text(), QStringLiteral("Tasten drücken…"));
        QVERIFY(pane.recorder()->recording() == HotKeyAction::stack);

        press(second, Qt::Key_Escape, 53, Qt::MetaModifier);
        QVERIFY(!pane.recorder()->recording());
        QCOMPARE(*keys->shortcut(HotKeyAction::stack), HotKeyActions::defaultShortcut(HotKeyAction::stack));
        QVERIFY(!keys->paused);
        QVERIFY(grabber.press(*keys->shortcut(HotKeyAction::stack)));

        // Leaving the page ends a recording without a change.
        second->click();
        pane.hide();
        pane.show();
        pane.hide();
        QVERIFY(!pane.recorder()->recording());
        QVERIFY(!keys->paused);
    }

    void takenCombinationIsShown()
    {
        FakeHotKeyGrabber grabber;
        const Shortcut ctrlAltC{kC, kCtrlAlt};
        grabber.taken.insert(ctrlAltC);
        auto keys = keysOn(grabber);
        ShortcutSettings pane(fresh(), *keys);
        QVERIFY(pane.takenMark(HotKeyAction::snapCenter)->isHidden());
        pane.button(HotKeyAction::snapCenter)->click();
        press(pane.button(HotKeyAction::snapCenter), Qt::Key_C, kC, Qt::ControlModifier | Qt::AltModifier);
        // Stored all the same; only the mark and the footer say it does nothing.
        QCOMPARE(*keys->shortcut(HotKeyAction::snapCenter), ctrlAltC);
        QVERIFY(keys->unavailable().contains(HotKeyAction::snapCenter));
        QVERIFY(!pane.takenMark(HotKeyAction::snapCenter)->isHidden());
        QVERIFY(pane.footerLabel()->text().contains(QStringLiteral("Fenster zentrieren")));

        pane.findChild<QPushButton*>(QStringLiteral("reset"))->click();
        QCOMPARE(*keys->shortcut(HotKeyAction::snapCenter), HotKeyActions::defaultShortcut(HotKeyAction::snapCenter));
        QVERIFY(keys->unavailable().isEmpty());
        QVERIFY(pane.takenMark(HotKeyAction::snapCenter)->isHidden());
    }

    void withoutGrabsTheFooterSaysWhyAndEachRowWhatToBind()
    {
        FakeHotKeyGrabber grabber(QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung."));
        auto keys = keysOn(grabber);
        ShortcutSettings pane(fresh(), *keys);
        for (HotKeyAction action : HotKeyActions::allCases()) {
            // The desktop's own shortcut settings run the program's command.
            QCOMPARE(pane.sessionNotice(action)->text(), QStringLiteral("quellix --action ") + HotKeyActions::rawValue(action));
            QVERIFY(!pane.sessionNotice(action)->isHidden());
            QVERIFY(pane.takenMark(action)->isHidden());
        }
        QCOMPARE(pane.footerLabel()->text(), QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung."));
    }

    void rowsOfOffModulesAreDimmed()
    {
        FakeHotKeyGrabber grabber;
        auto keys = keysOn(grabber);
        ShortcutSettings pane(fresh({Module::island}), *keys);
        const auto opacity = [&](HotKeyAction a) {
            return static_cast<QGraphicsOpacityEffect*>(pane.row(a)->graphicsEffect())->opacity();
        };
        QCOMPARE(opacity(HotKeyAction::toggleIsland), 1.0);
        QCOMPARE(opacity(HotKeyAction::grid), 0.5);
        // Dimmed rows still record.
        pane.button(HotKeyAction::grid)->click();
        press(pane.button(HotKeyAction::grid), Qt::Key_C, kC, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(*keys->shortcut(HotKeyAction::grid), (Shortcut{kC, kCtrlAlt}));
    }

    // Wayland sessions: the desktop's word on its shortcuts, and GNOME's
    // keybindings entered, kept current and removed (GSettings' keyfile
    // backend in the test's own configuration folder).
    void desktopCarriesTheShortcuts()
    {
        FakeHotKeyGrabber grabber;
        auto keys = keysOn(grabber);
        ShortcutSettings pane(fresh({Module::island}), *keys, HotKeySession::Facts{HotKeySession::Desktop::kde, true, true, false, false},
                              nullptr);
        QVERIFY(!pane.desktopHint()->isHidden());
        QVERIFY(pane.desktopHint()->text().startsWith(QStringLiteral("Die Kurzbefehle laufen über KDE Plasma")));
        QVERIFY(!pane.gnomeBox());

        // An X11 session says nothing of the desktop.
        ShortcutSettings x11(*m_prefs, *keys, HotKeySession::Facts{HotKeySession::Desktop::kde, false, true, false, false}, nullptr);
        QVERIFY(x11.desktopHint()->isHidden());
    }

    void gnomeKeybindingsAreEnteredKeptAndRemoved()
    {
        if (qgetenv("GSETTINGS_BACKEND") != "keyfile" || !GnomeKeybindings::available())
            QSKIP("needs GSETTINGS_BACKEND=keyfile and GNOME's keybinding schema (gnome-settings-daemon-common)");
        const HotKeySession::Facts gnome{HotKeySession::Desktop::gnome, true, true, false, true};
        FakeHotKeyGrabber grabber(HotKeySession::notice(gnome));
        auto keys = keysOn(grabber);
        ShortcutSettings pane(fresh({Module::island, Module::screenshots}), *keys, gnome,
                              std::make_unique<GnomeKeybindings>(QStringLiteral("/usr/bin/quellix")));
        QVERIFY(pane.gnomeBox() && !pane.gnomeBox()->isHidden());
        QVERIFY(pane.desktopHint()->isHidden());
        auto* write = pane.findChild<QPushButton*>(QStringLiteral("gnomeWrite"));
        auto* remove = pane.findChild<QPushButton*>(QStringLiteral("gnomeRemove"));
        QTRY_VERIFY_WITH_TIMEOUT(!remove->isEnabled(), patience);
        QSignalSpy done(&pane, &ShortcutSettings::gnomeDone);

        write->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, patience);
        const GnomeKeybindings reader(QStringLiteral("/usr/bin/quellix"));
        QList<GnomeKeybindings::Entry> entries = reader.written();
        // Only the actions of modules that are on, each with its combination.
        QCOMPARE(entries.size(), pane.gnomeActions().size());
        QVERIFY(pane.gnomeActions().contains(HotKeyAction::captureArea));
        QVERIFY(!pane.gnomeActions().contains(HotKeyAction::grid));
        QCOMPARE(entries.at(0).path, GnomeKeybindings::pathFor(HotKeyAction::toggleIsland));
        QCOMPARE(entries.at(0).binding, QStringLiteral("<Control><Alt><Super>i"));
        QCOMPARE(entries.at(0).command, QStringLiteral("'/usr/bin/quellix' --action toggleIsland"));
        QVERIFY(pane.gnomeStatus()->text().startsWith(QString::number(entries.size()) + " Quellix-Kürzel"));
        QVERIFY(remove->isEnabled());

        // A combination recorded here follows into GNOME.
        keys->change(HotKeyAction::toggleIsland, Shortcut{34, Shortcut::control | Shortcut::shift});
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, patience);
        QCOMPARE(reader.written().at(0).binding, QStringLiteral("<Control><Shift>i"));

        remove->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, patience);
        QVERIFY(reader.written().isEmpty());
        QVERIFY(!remove->isEnabled());
        // Removed ones are not brought back by later changes.
        keys->reset();
        for (const QFutureWatcherBase* running : pane.findChildren<QFutureWatcherBase*>())
            QVERIFY(running->isFinished());
    }

    // ---- general -----------------------------------------------------------

    void dataFolderIsTheOneInUse()
    {
        // Not a fixed path: the folder this copy writes to.
        const QByteArray before = qgetenv("APP_DATA");
        qputenv("APP_DATA", "/tmp/quellix-daten");
        {
            GeneralSettings pane(fresh(), m_shell);
            QCOMPARE(pane.findChild<QLabel*>(QStringLiteral("dataFolder"))->text(), QStringLiteral("/tmp/quellix-daten"));
        }
        if (before.isNull())
            qunsetenv("APP_DATA");
        else
            qputenv("APP_DATA", before);
    }

    void loginToggleWritesTheAutostartEntry()
    {
        QFile::remove(LoginItem::path());
        GeneralSettings pane(fresh(), m_shell);
        QVERIFY(!pane.loginToggle()->isChecked());
        QVERIFY(!QFile::exists(LoginItem::path()));
        pane.loginToggle()->click();
        QVERIFY(QFile::exists(LoginItem::path()));
        QVERIFY(pane.loginError()->isHidden());
        pane.loginToggle()->click();
        QVERIFY(!QFile::exists(LoginItem::path()));

        // A file where the autostart folder belongs: the change fails and says why.
        const QString folder = QFileInfo(LoginItem::path()).absolutePath();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        pane.loginToggle()->click();
        QVERIFY(pane.loginToggle()->isChecked());
        QVERIFY(!pane.loginError()->isHidden());
        QVERIFY(pane.loginError()->text().startsWith(QStringLiteral("Anmeldeobjekt konnte nicht geändert werden: ")));
        QFile::remove(folder);
        pane.loginToggle()->click();
        QVERIFY(pane.loginError()->isHidden());
    }

    void reopenSetupPreselectsTheModules()
    {
        Prefs& prefs = fresh({Module::today, Module::zeru, Module::links});
        prefs.setSetupSelection({Module::island});
        prefs.setSetupStep(3);
        GeneralSettings pane(prefs, m_shell);
        pane.findChild<QPushButton*>(QStringLiteral("reopenSetup"))->click();
        QCOMPARE(prefs.setupSelection(), (ModuleSet{Module::today, Module::zeru, Module::links}));
        QCOMPARE(prefs.setupStep(), 0);
        QVERIFY(Windows::isOpen(Windows::Kind::welcome));
        Windows::close(Windows::Kind::welcome);
    }

    void proposedNameIsTheUtcDate()
    {
        // Shortly after midnight in Zurich it is still the day before in UTC.
        const QDateTime zurich(QDate(2025, 2, 1), QTime(0, 30), QTimeZone("Europe/Zurich"));
        QCOMPARE(BackupUI::proposedName(zurich), QStringLiteral("Quellix Sicherung 2025-01-31.quellixbackup"));
    }

    void exportAndImport()
    {
        Prefs& prefs = fresh();
        prefs.setWeatherCity(QStringLiteral("Bern"));
        prefs.setAppUpdateFeed(QStringLiteral("https://archive.example/feed"));
        QTemporaryDir dir;
        // What the restart starts once this process has ended: a program
        // that does nothing, so the test run stays the only one.
        const QString restarted = dir.filePath(QStringLiteral("quellix-neu"));
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), restarted));
        AnsweredDialogs dialogs;
        const StoreReaders readers;
        BackupUI backup(prefs, dialogs, readers, restarted);
        GeneralSettings pane(prefs, m_shell, backup);
        QPushButton* exportButton = pane.findChild<QPushButton*>(QStringLiteral("export"));
        QPushButton* importButton = pane.findChild<QPushButton*>(QStringLiteral("import"));

        // Cancelled: nothing written, no line.
        exportButton->click();
        QVERIFY(dialogs.proposed.endsWith(QStringLiteral(".quellixbackup")));
        QVERIFY(pane.backupMessage()->isHidden());

        dialogs.saveAs = dir.filePath(QStringLiteral("mine.zip"));
        exportButton->click();
        QCOMPARE(pane.backupMessage()->text(), QStringLiteral("Gesichert: mine.zip"));
        QFile archive(*dialogs.saveAs);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(archive.read(2), QByteArray("PK"));
        archive.close();

        prefs.setWeatherCity(QStringLiteral("Chur"));
        // Changed since the export: the archive's feed is not taken back.
        prefs.setAppUpdateFeed(QStringLiteral("https://updates.example/feed"));
        dialogs.open = dialogs.saveAs;
        importButton->click();  // "Abbrechen"
        QVERIFY(!backup.summaryWindow());
        QCOMPARE(prefs.store().string(QStringLiteral("weather.city")), QStringLiteral("Chur"));

        // The summary stays up until the user closes it; only then the
        // program restarts.
        dialogs.confirm = true;
        importButton->click();
        QMessageBox* summary = backup.summaryWindow();
        QVERIFY(summary);
        QTRY_VERIFY_WITH_TIMEOUT(summary->isVisible(), patience);
        QCOMPARE(summary->windowTitle(), QStringLiteral("Sicherung importiert"));
        const QString text = summary->text();
        QVERIFY2(text.contains(QStringLiteral(" Teile wiederhergestellt (")) && text.contains(QStringLiteral("Einstellungen).\n"))
                     && text.endsWith(QStringLiteral("Nicht übernommen, es gilt weiter der bisherige Wert: Update-Quelle (sie "
                                                     "entscheidet, welches Programm der Updater lädt).")),
                 qPrintable(text));
        QCOMPARE(pane.backupMessage()->text(), text + QStringLiteral("\nNeustart…"));
        QCOMPARE(prefs.store().string(QStringLiteral("weather.city")), QStringLiteral("Bern"));
        QCOMPARE(prefs.store().string(QStringLiteral("app.updateFeed")), QStringLiteral("https://updates.example/feed"));
        QCOMPARE(summary->buttons().size(), 1);
        QCOMPARE(summary->buttons().first()->text(), QStringLiteral("Neu starten"));
        QVERIFY(!runningWith(restarted));
        summary->buttons().first()->click();
        // The program's own restart: a helper that starts the program anew
        // once this process has ended.
        QTRY_VERIFY_WITH_TIMEOUT(runningWith(restarted), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!backup.summaryWindow(), patience);
        Backup::resetRestoreLatchForTesting();

        // Not a backup: the window says so, and the program runs on.
        QFile junk(dir.filePath(QStringLiteral("junk.zip")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("no zip at all");
        junk.close();
        dialogs.open = junk.fileName();
        importButton->click();
        summary = backup.summaryWindow();
        QVERIFY(summary);
        QCOMPARE(summary->windowTitle(), QStringLiteral("Sicherung nicht importiert"));
        QCOMPARE(summary->text(), QStringLiteral("Das ist keine Quellix-Sicherung."));
        QCOMPARE(pane.backupMessage()->text(), QStringLiteral("Das ist keine Quellix-Sicherung."));
        QCOMPARE(summary->buttons().first()->text(), QStringLiteral("Schliessen"));
        summary->buttons().first()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!backup.summaryWindow(), patience);
        Backup::resetRestoreLatchForTesting();
    }

    // ---- appearance --------------------------------------------------------

    void themeChoiceSwitchesTheDesktopOnlyWhenAsked()
    {
        FakeDesktopSettings desktop;
        DesktopSettings::install(&desktop);
        Prefs& shared = Prefs::shared();
        shared.setThemeSwitchesMac(false);
        shared.setTheme(AppTheme::system);
        {
            AppearanceSettings pane(shared, [](QWidget*) { return std::nullopt; });
            QVERIFY(!pane.layNow()->isEnabled());
            pane.themeButton(AppTheme::night)->click();
            QCOMPARE(shared.theme(), AppTheme::night);
            QVERIFY(desktop.calls.isEmpty());
            // Nothing to lay until a picture is chosen for the theme.
            shared.setNightWallpaper(std::nullopt);
            QVERIFY(!pane.layNow()->isEnabled());
            shared.setNightWallpaper(QStringLiteral("/usr/share/backgrounds/nacht.png"));
            QVERIFY(pane.layNow()->isEnabled());
            shared.setNightWallpaper(std::nullopt);

            pane.switchDesktop()->click();
            QVERIFY(shared.themeSwitchesMac());
            QVERIFY(desktop.calls.isEmpty());
            pane.themeButton(AppTheme::paper)->click();
            QCOMPARE(desktop.calls, QStringList{QStringLiteral("light")});
            desktop.calls.clear();
            pane.themeButton(AppTheme::system)->click();
            QVERIFY(desktop.calls.isEmpty());
        }
        // Where the desktop cannot switch, its controls say so and stay off.
        desktop.switchable = false;
        {
            AppearanceSettings pane(shared, [](QWidget*) { return std::nullopt; });
            QVERIFY(!pane.switchDesktop()->isEnabled());
            QVERIFY(!pane.layNow()->isEnabled());
            bool said = false;
            for (QLabel* label : pane.findChildren<QLabel*>())
                said |= label->text() == DesktopSettings::notAvailableText();
            QVERIFY(said);
        }
        shared.setThemeSwitchesMac(false);
        shared.setTheme(AppTheme::system);
        DesktopSettings::install(nullptr);
    }

    void pictureRows()
    {
        FakeDesktopSettings desktop;
        DesktopSettings::install(&desktop);
        Prefs& prefs = fresh();
        std::optional<QString> chosen = QStringLiteral("/tmp/bilder/nacht.png");
        AppearanceSettings pane(prefs, [&](QWidget*) { return chosen; });
        QWidget* night = pane.findChild<QWidget*>(QStringLiteral("night"));
        auto* name = night->findChild<QLabel*>(QStringLiteral("name"));
        auto* remove = night->findChild<QPushButton*>(QStringLiteral("remove"));
        QCOMPARE(name->text(), QStringLiteral("Keins"));
        QVERIFY(remove->isHidden());
        night->findChild<QPushButton*>(QStringLiteral("choose"))->click();
        QCOMPARE(prefs.nightWallpaper(), chosen);
        QCOMPARE(name->text(), QStringLiteral("nacht.png"));
        QVERIFY(!remove->isHidden());
        // Choosing does not lay the picture.
        QVERIFY(desktop.calls.isEmpty());
        remove->click();
        QVERIFY(!prefs.nightWallpaper());
        QCOMPARE(name->text(), QStringLiteral("Keins"));
        DesktopSettings::install(nullptr);
    }

    void customColourOnlyForEigeneFarbe()
    {
        ThemeStore& store = ThemeStore::shared();
        store.setThemeID(QStringLiteral("blue"));
        store.setCustomHex(0xFF0000);
        AppearanceSettings pane(fresh(), [](QWidget*) { return std::nullopt; });
        QComboBox* accent = pane.accent();
        QCOMPARE(accent->count(), int(Theme::all().size()) + 1);
        QCOMPARE(accent->itemText(accent->count() - 1), QStringLiteral("Eigene Farbe"));
        QCOMPARE(accent->currentText(), QStringLiteral("Blau"));
        QVERIFY(pane.customColor()->isHidden());
        Q_EMIT accent->activated(accent->count() - 1);
        QCOMPARE(store.themeID(), QStringLiteral("custom"));
        QVERIFY(!pane.customColor()->isHidden());
        Q_EMIT accent->activated(accent->findData(QStringLiteral("mint")));
        QVERIFY(pane.customColor()->isHidden());
        QCOMPARE(store.customHex(), 0xFF0000u);
        store.setThemeID(QStringLiteral("system"));
    }

    // ---- permissions -------------------------------------------------------

    void permissionRowsWithoutAGrant()
    {
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        PermissionSettings pane(fresh());
        const auto rows = pane.findChildren<PermissionRow*>();
        QCOMPARE(rows.size(), 8);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i)->permission(), Permissions::all().at(i));
            QCOMPARE(rows.at(i)->allowed(), std::optional<bool>(true));
            QVERIFY(!rows.at(i)->findChild<QLabel*>(QStringLiteral("mark"))->isHidden());
            QVERIFY(rows.at(i)->findChild<QPushButton*>()->isHidden());
        }
    }

    // In a Wayland session no tick promises what only X11 gives.
    void permissionRowsInAWaylandSession()
    {
        qputenv("XDG_CURRENT_DESKTOP", "sway");
        qputenv("XDG_SESSION_TYPE", "wayland");
        PermissionRow accessibility(Permission::accessibility);
        PermissionRow recording(Permission::screenRecording);
        PermissionRow microphone(Permission::microphone);
        qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(!accessibility.allowed());
        QVERIFY(accessibility.findChild<QLabel*>(QStringLiteral("mark"))->isHidden());
        bool says = false;
        for (const QLabel* label : accessibility.findChildren<QLabel*>())
            says = says || (label->text() == QStringLiteral("Braucht eine X11-Sitzung") && !label->isHidden());
        QVERIFY(says);
        QVERIFY(!recording.allowed());
        QCOMPARE(microphone.allowed(), std::optional<bool>(true));
    }

    void permissionRowOpensTheDesktopPanel()
    {
        // A stand-in for the desktop's settings that notes its arguments.
        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("called"));
        QFile tool(bin.filePath(QStringLiteral("gnome-control-center")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
        tool.close();
        tool.setPermissions(tool.permissions() | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");

        PermissionRow microphone(Permission::microphone);
        QVERIFY(!microphone.allowed());
        QVERIFY(microphone.findChild<QLabel*>(QStringLiteral("mark"))->isHidden());
        microphone.findChild<QPushButton*>()->click();
        // The shell makes the file before it writes the line: wait for the line.
        const auto called = [&log] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(called(), QByteArray("privacy"), patience);

        // Accessibility needs no grant even on GNOME.
        PermissionRow accessibility(Permission::accessibility);
        QCOMPARE(accessibility.allowed(), std::optional<bool>(true));

        // Coming back to the program reads the state again.
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        QCOMPARE(microphone.tick(), 0);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(microphone.tick(), 2);
        QCOMPARE(microphone.allowed(), std::optional<bool>(true));
        qputenv("PATH", path);
    }
};

QTEST_MAIN(TestSystemPanes)
#include "tst_system_panes.moc"
