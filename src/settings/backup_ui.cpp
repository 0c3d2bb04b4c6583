#include "settings/backup_ui.h"

#include "core/app_relaunch.h"
#include "core/backup.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "features/today/today_store.h"
#include "settings/backup_readers.h"
#include "ui/confirm_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

const QString kFilter = QStringLiteral("Quellix-Sicherung (*.quellixbackup *.zip);;Alle Dateien (*)");

std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

class DesktopDialogs final : public BackupUI::Dialogs {
public:
    std::optional<QString> saveFile(QWidget* parent, const QString& proposed) override
    {
        return chosen(QFileDialog::getSaveFileName(parent, QString(), proposed, kFilter));
    }

    std::optional<QString> openFile(QWidget* parent) override
    {
        return chosen(QFileDialog::getOpenFileName(parent, QString(), QDir::homePath(), kFilter));
    }

    bool confirmImport(QWidget* parent) override
    {
        return ConfirmDialog::askDestructive(
            parent, QStringLiteral("Sicherung importieren?"), QStringLiteral("Sicherung importieren?"),
            QStringLiteral("Die aktuellen Daten und Einstellungen werden ersetzt. Der alte Stand bleibt in "
                           "«Quellix-vor-Import» erhalten. Quellix startet danach neu."),
            QStringLiteral("Importieren"), QMessageBox::Question);
    }
};

} // namespace

BackupUI::Dialogs& BackupUI::desktopDialogs()
{
    static DesktopDialogs dialogs;
    return dialogs;
}

BackupUI& BackupUI::shared()
{
    static const StoreReaders readers;
    static auto* ui = new BackupUI(Prefs::shared(), desktopDialogs(), readers, Paths::executable());
    return *ui;
}

BackupUI::BackupUI(Prefs& prefs, Dialogs& dialogs, const Backup::PartReader& reader, QString restartProgram,
                   QObject* parent)
    : QObject(parent), m_prefs(prefs), m_dialogs(dialogs), m_reader(reader), m_restartProgram(std::move(restartProgram))
{
}

QString BackupUI::proposedName(const QDateTime& now)
{
    return QStringLiteral("Quellix Sicherung ") + now.toUTC().date().toString(Qt::ISODate)
        + QStringLiteral(".quellixbackup");
}

void BackupUI::exportBackup(QWidget* parent)
{
    const QString proposed = QDir::home().filePath(proposedName(QDateTime::currentDateTimeUtc()));
    const std::optional<QString> target = m_dialogs.saveFile(parent, proposed);
    if (!target)
        return;
    // The archive gets the latest tasks and note, not the last delayed save.
    TodayStore::shared().saveNow();
    m_prefs.store().sync();
    const auto failure = Backup::exportBackup(*target, Paths::dataDirectory(), m_prefs.store(), m_prefs.store().suiteName());
    if (failure)
        setMessage(failure->description());
    else
        setMessage(QStringLiteral("Gesichert: ") + QFileInfo(*target).fileName());
}

void BackupUI::importBackup(QWidget* parent)
{
    if (m_summary)
        return; // the last import's window is still open: its restart comes first
    const std::optional<QString> source = m_dialogs.openFile(parent);
    if (!source || !m_dialogs.confirmImport(parent))
        return;
    const Backup::ImportResult result =
        Backup::importBackup(*source, Paths::dataDirectory(), m_prefs.store(), m_prefs.store().suiteName(), m_reader);
    const bool restart = result.ok() && result.restored > 0;
    const QString summary = result.summary();
    setMessage(restart ? summary + QStringLiteral("\nNeustart…") : summary);

    // The user reads what was restored and what was left before the program
    // goes; the restart waits for the window to close.
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("importSummary"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(result.ok() ? QMessageBox::Information : QMessageBox::Warning);
    const QString title = result.ok() ? QStringLiteral("Sicherung importiert") : QStringLiteral("Sicherung nicht importiert");
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(summary);
    if (restart)
        box->setInformativeText(QStringLiteral("Quellix startet neu, sobald du dieses Fenster schliesst."));
    box->addButton(restart ? QStringLiteral("Neu starten") : QStringLiteral("Schliessen"), QMessageBox::AcceptRole);
    m_summary = box;
    connect(box, &QDialog::finished, this, [this, restart] {
        if (restart)
            AppRelaunch::now({}, m_restartProgram);
    });
    box->open();
}

QMessageBox* BackupUI::summaryWindow() const
{
    return m_summary.data();
}

void BackupUI::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
