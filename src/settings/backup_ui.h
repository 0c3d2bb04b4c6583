#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QMessageBox;
class QWidget;
namespace Backup {
class PartReader;
}

/// The user's side of backups: the file dialogs, the proposed file name, the
/// question before an import, the result line, the window with what an
/// import did and the restart after a restore. The archive work is Backup's.
/// Everything runs on the main thread.
class BackupUI final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// What the flows ask the user; all of it modal.
    class Dialogs {
    public:
        virtual ~Dialogs() = default;
        /// The file to export to, starting from the proposed path; none when cancelled.
        virtual std::optional<QString> saveFile(QWidget* parent, const QString& proposed) = 0;
        /// The backup to import; none when cancelled.
        virtual std::optional<QString> openFile(QWidget* parent) = 0;
        /// "Sicherung importieren?"; true for "Importieren".
        virtual bool confirmImport(QWidget* parent) = 0;
    };
    /// The file dialogs of the desktop (its portal where one runs) and a
    /// modal question.
    static Dialogs& desktopDialogs();

    /// The one instance of the program: the desktop's dialogs, the stores'
    /// readers, and a restart that starts this executable.
    static BackupUI& shared();
    /// `restartProgram` is what the restart after an import starts once this
    /// process has ended (the program wires its own executable).
    BackupUI(Prefs& prefs, Dialogs& dialogs, const Backup::PartReader& reader, QString restartProgram,
             QObject* parent = nullptr);

    /// "Quellix Sicherung 2025-01-31.quellixbackup": the UTC date of `now`.
    static QString proposedName(const QDateTime& now);

    /// The result line of the last finished export or import; empty before
    /// the first. It lasts for the whole run.
    QString message() const { return m_message; }

    /// Asks for a file and writes the backup there; the line tells how it went.
    void exportBackup(QWidget* parent);
    /// Asks for a backup and a confirmation and restores it. What the import
    /// did is shown in a window; once the user closes it, the program starts
    /// anew when anything was restored, and otherwise runs on.
    void importBackup(QWidget* parent);

    /// The window with the last import's summary while it is open.
    QMessageBox* summaryWindow() const;

Q_SIGNALS:
    void messageChanged();

private:
    void setMessage(const QString& message);

    Prefs& m_prefs;
    Dialogs& m_dialogs;
    const Backup::PartReader& m_reader;
    QString m_restartProgram;
    QString m_message;
    QPointer<QMessageBox> m_summary;
};

QUELLIX_EXPORT_END
