#pragma once

#include "kit/export.h"

#include "platform/app_menus.h"

#include <QAtomicInteger>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QProcess;
class WindowSystem;

/// An application as the command bar met it: its process, told apart from a
/// later process with the same number by its start time.
struct CommandAppIdentity {
    qint64 pid = 0;
    /// Clock ticks since boot, from /proc/<pid>/stat; 0 when unknown.
    quint64 started = 0;
    /// The window's class ("Firefox", "XTerm"), "App" when it has none.
    QString name;

    friend bool operator==(const CommandAppIdentity&, const CommandAppIdentity&) = default;
};

/// The command bar's search for the typed text: files of the home folder
/// whose name contains it (from the desktop's live index when it runs, else
/// the plocate database; the newest first),
/// the desktop's windows whose application name and title contain it, and
/// the menu commands of the application that was in front (through the
/// accessibility bus, on a worker). Results replace each other with every
/// search; an action either fails with a German message (the command bar
/// stays open) or closes the command bar and acts. Main thread only.
class CommandSearch final : public QObject {
    Q_OBJECT
public:
    struct FileResult {
        QString path;
        friend bool operator==(const FileResult&, const FileResult&) = default;
    };
    struct WindowResult {
        CommandAppIdentity source;
        /// The window's place in the list of windows at search time.
        int index = 0;
        quint32 window = 0;
        QString title;
        friend bool operator==(const WindowResult&, const WindowResult&) = default;
    };
    struct MenuResult {
        CommandAppIdentity source;
        AppMenus::Item item;
        friend bool operator==(const MenuResult&, const MenuResult&) = default;
    };
    using ConnectMenus = std::function<std::unique_ptr<AppMenus>()>;
    static constexpr int maxFiles = 20;
    static constexpr int maxWindows = 20;
    static constexpr int minQuery = 2;
    static constexpr int maxQuery = 200;
    using Open = std::function<bool(const QUrl&)>;

    static CommandSearch& shared();

    /// `windows` is the desktop's window list (null: windows are not
    /// searched); `home` the folder whose files are found; `database` the
    /// plocate database (empty: the system's); `open` hands a file to its
    /// application.
    CommandSearch(WindowSystem* windows, QString home, QString database, Open open,
                  ConnectMenus connectMenus = &AppMenus::connect, QObject* parent = nullptr);
    ~CommandSearch() override;

    /// Restarts the search for the text; fewer than 2 or more than 200
    /// characters (blanks at the ends not counted) search nothing.
    void search(const QString& text);
    /// Ends the search and empties the results; the message stays.
    void stop();

    /// Opens the file unless it has gone; `close` closes the command bar first.
    void openFile(const FileResult& file, const std::function<void()>& close);
    /// Brings the window to the front unless it or its process changed.
    void focusWindow(const WindowResult& window, const std::function<void()>& close);
    /// Presses the menu command if it is still there and enabled.
    void performMenu(const MenuResult& menu, const std::function<void()>& close);

    /// The application whose menus are searched: the one in front when the
    /// command bar opened (not Quellix). Set before searching.
    /// Each opening reads the menus anew, once; the searches of that opening
    /// filter what was read. Clears the message of the previous opening.
    void setSource(const std::optional<CommandAppIdentity>& source);
    const std::optional<CommandAppIdentity>& source() const { return m_source; }
    /// The application of the active window, unless it is Quellix.
    static std::optional<CommandAppIdentity> frontmost(WindowSystem& windows);

    const QList<FileResult>& files() const { return m_files; }
    const QList<WindowResult>& windows() const { return m_windows; }
    const QList<MenuResult>& menus() const { return m_menus; }
    /// True while the file search runs.
    bool working() const { return m_working; }
    /// True while the menus are being walked.
    bool walkingMenus() const { return m_walking; }
    /// The last failure, German; empty when none.
    const QString& message() const { return m_message; }

    /// The start time of a process, 0 when it has gone.
    static quint64 startTimeOf(qint64 pid);

Q_SIGNALS:
    void changed();

private:
    void startFiles(const QString& text);
    void readFiles(QProcess* process);
    void findIndexed(const QString& text);
    void publishFiles(const QStringList& paths);
    void findWindows(const QString& text);
    void walkMenus(const QString& text);
    void filterMenus();
    void setMessage(const QString& text);

    WindowSystem* m_windowSystem;
    QString m_home;
    QString m_database;
    Open m_open;
    QList<FileResult> m_files;
    QList<WindowResult> m_windows;
    QList<MenuResult> m_menus;
    bool m_working = false;
    bool m_walking = false;
    ConnectMenus m_connectMenus;
    std::optional<CommandAppIdentity> m_source;
    /// Every item of the source's menus, once read in this opening.
    std::optional<QList<AppMenus::Item>> m_menuItems;
    /// Whether the desktop's file index runs, once asked in this opening.
    std::optional<bool> m_indexRunning;
    /// Why the daily file list cannot be read in this opening: the note
    /// stands below the list, and the tool is not started again.
    QString m_filesUnavailable;
    /// The walk that reads them, running.
    bool m_reading = false;
    /// Drawn anew by every setSource(): a walk may fill only its own opening.
    std::shared_ptr<QAtomicInteger<quint64>> m_opening = std::make_shared<QAtomicInteger<quint64>>(0);
    /// Drawn anew by every stop(): a walk may publish only under its own.
    std::shared_ptr<QAtomicInteger<quint64>> m_generation;
    QString m_message;
    QString m_query;
    QPointer<QProcess> m_process;
};

QUELLIX_EXPORT_END
