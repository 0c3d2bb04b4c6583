#include "settings/backup_ui.h"

#include "core/app_relaunch.h"
#include "core/backup.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "features/today/today_store.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kFilter = QStringLiteral("Quellix-Sicherung (*.quellixbackup *.zip);;Alle Dateien (*)");

std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

BackupUI::Dialogs BackupUI::desktopDialogs()
{
    Dialogs d;
    d.saveFile = [](QWidget* parent, const QString& proposed) {
        return chosen(QFileDialog::getSaveFileName(parent, QString(), proposed, kFilter));
    };
    d.openFile = [](QWidget* parent) {
        return chosen(QFileDialog::getOpenFileName(parent, QString(), QDir::homePath(), kFilter));
    };
    d.confirmImport = [](QWidget* parent) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Sicherung importieren?"));
        box.setText(QStringLiteral("Sicherung importieren?"));
        box.setInformativeText(QStringLiteral(
            "Die aktuellen Daten und Einstellungen werden ersetzt. Der alte Stand bleibt in «Quellix-vor-Import» "
            "erhalten. Quellix startet danach neu."));
        box.setTextFormat(Qt::PlainText);
        QPushButton* import = box.addButton(QStringLiteral("Importieren"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(import);
        box.exec();
        return box.clickedButton() == import;
    };
    d.relaunch = [] { AppRelaunch::now(); };
    return d;
}

BackupUI& BackupUI::shared()
{
    static auto* ui = new BackupUI(Prefs::shared(), desktopDialogs());
    return *ui;
}

BackupUI::BackupUI(Prefs& prefs, Dialogs dialogs, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_dialogs(std::move(dialogs))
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
    const std::optional<QString> source = m_dialogs.openFile(parent);
    if (!source || !m_dialogs.confirmImport(parent))
        return;
    const Backup::ImportResult result =
        Backup::importBackup(*source, Paths::dataDirectory(), m_prefs.store(), m_prefs.store().suiteName());
    if (!result.ok()) {
        setMessage(result.failure->description());
        return;
    }
    setMessage(result.summary() + QStringLiteral(" Neustart…"));
    m_dialogs.relaunch();
}

void BackupUI::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
