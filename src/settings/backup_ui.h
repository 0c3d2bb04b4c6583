#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QWidget;

/// The user's side of backups: the file dialogs, the proposed file name, the
/// question before an import, the one result line and the restart after a
/// restore. The archive work is Backup's. Everything runs on the main
/// thread; the dialogs are modal.
class BackupUI final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// What the flows ask the user and what they do at the end.
    struct Dialogs {
        /// The file to export to, starting from the proposed path; none when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& proposed)> saveFile;
        /// The backup to import; none when cancelled.
        std::function<std::optional<QString>(QWidget* parent)> openFile;
        /// "Sicherung importieren?"; true for "Importieren".
        std::function<bool(QWidget* parent)> confirmImport;
        /// Starts the program anew and ends this run.
        std::function<void()> relaunch;
    };
    /// The file dialogs of the desktop (its portal where one runs), a modal
    /// question and the program's relaunch.
    static Dialogs desktopDialogs();

    /// The one instance of the program, with the desktop's dialogs.
    static BackupUI& shared();
    BackupUI(Prefs& prefs, Dialogs dialogs, QObject* parent = nullptr);

    /// "Quellix Sicherung 2025-01-31.quellixbackup": the UTC date of `now`.
    static QString proposedName(const QDateTime& now);

    /// The result line of the last finished export or import; empty before
    /// the first. It lasts for the whole run.
    QString message() const { return m_message; }

    /// Asks for a file and writes the backup there; the line tells how it went.
    void exportBackup(QWidget* parent);
    /// Asks for a backup and a confirmation, restores it and restarts the
    /// program; a failure is told in the line and the program runs on.
    void importBackup(QWidget* parent);

Q_SIGNALS:
    void messageChanged();

private:
    void setMessage(const QString& message);

    Prefs& m_prefs;
    Dialogs m_dialogs;
    QString m_message;
};

QUELLIX_EXPORT_END
