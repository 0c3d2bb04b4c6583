#include "features/maintenance/uninstaller_store.h"

#include "core/regular_file.h"
#include "features/maintenance/maintenance_rows.h"
#include "features/maintenance/rules/maintenance_rules.h"
#include "features/maintenance/trash_moves.h"
#include "platform/running_apps.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>

namespace {

/// The program a desktop entry's Exec or TryExec line starts: its first
/// word, unquoted.
QString programOf(const QString& value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('"'))) {
        const qsizetype end = v.indexOf(QLatin1Char('"'), 1);
        return end > 0 ? v.mid(1, end - 1) : QString();
    }
    return v.section(QLatin1Char(' '), 0, 0);
}

bool isLink(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode);
}

} // namespace

UninstallerStore::UninstallerStore(QObject* parent) : UninstallerStore(Hooks{}, parent) {}

UninstallerStore::UninstallerStore(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    if (!m_hooks.confirm)
        m_hooks.confirm = MaintenanceAlert::ask;
    if (!m_hooks.running)
        m_hooks.running = [](const QString& id) { return RunningApps::shared().isRunning(id); };
    if (!m_hooks.choose) {
        m_hooks.choose = []() -> std::optional<QString> {
            const QString file = QFileDialog::getOpenFileName(
                QApplication::activeWindow(), QStringLiteral("App auswählen"), roots().value(0),
                QStringLiteral("AppImage (*.AppImage *.appimage)"));
            if (file.isEmpty())
                return std::nullopt;
            return file;
        };
    }
}

UninstallerStore& UninstallerStore::shared()
{
    static auto* instance = new UninstallerStore;
    return *instance;
}

QString UninstallerStore::ownID()
{
    return QStringLiteral("ch.tarnwick.quellix");
}

QStringList UninstallerStore::roots()
{
    return {MaintenanceFiles::home() + QStringLiteral("/Applications")};
}

std::optional<QString> UninstallerStore::desktopIdOf(const QString& appPath)
{
    const QString folder = entriesFolder();
    const QString app = QDir::cleanPath(appPath);
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const RegularFile::Contents contents = RegularFile::read(folder + QLatin1Char('/') + name, 256 * 1024);
        if (!contents.ok())
            continue;
        bool inMain = false;
        const QStringList lines = QString::fromUtf8(contents.bytes).split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inMain = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inMain)
                continue;
            for (const char* key : {"Exec=", "TryExec="}) {
                if (line.startsWith(QLatin1String(key))
                    && QDir::cleanPath(programOf(line.mid(qsizetype(qstrlen(key))))) == app)
                    return name.chopped(8);
            }
        }
    }
    return std::nullopt;
}

QString UninstallerStore::refusalText(MaintenanceRules::AppRefusal refusal, const QString& app, const QString& id)
{
    using R = MaintenanceRules::AppRefusal;
    const QString name = QFileInfo(app).fileName();
    switch (refusal) {
    case R::notAnAppImage:
        return QStringLiteral("Wähle eine AppImage-Datei direkt in ~/Applications.");
    case R::link:
        return QStringLiteral("«%1» ist eine Verknüpfung. Wähle die AppImage-Datei selbst.").arg(name);
    case R::noEntry:
        return QStringLiteral("Kein Menüeintrag in %1 startet «%2»: ohne ihn weiss Quellix nicht, welche Daten zur App "
                              "gehören.")
            .arg(entriesFolder(), name);
    case R::entryName:
        return QStringLiteral("Der Menüeintrag «%1.desktop» trägt keinen Namen der Form «org.beispiel.App»: Quellix kann "
                              "ihm keine Daten sicher zuordnen und entfernt die App darum nicht.")
            .arg(id);
    case R::protectedApp:
        return QStringLiteral("System-Apps und Quellix sind geschützt.");
    }
    return {};
}

QString UninstallerStore::entriesFolder()
{
    return MaintenanceFiles::xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/applications");
}

void UninstallerStore::setSelected(const QString& path, bool on)
{
    if (MaintenanceRows::toggle(m_selected, path, on))
        Q_EMIT changed();
}

void UninstallerStore::chooseApp()
{
    if (m_busy)
        return;
    if (const std::optional<QString> file = m_hooks.choose())
        inspectApp(*file);
}

void UninstallerStore::inspectApp(const QString& path)
{
    if (m_busy)
        return;
    const QString app = QDir::cleanPath(path);
    const std::optional<QString> id = desktopIdOf(app);
    if (const auto refusal = MaintenanceRules::appRefusal(app, roots(), id, ownID(), isLink(app))) {
        m_message = refusalText(*refusal, app, id.value_or(QString()));
        Q_EMIT changed();
        return;
    }
    m_app = app;
    m_appID = *id;
    m_selected.clear();
    m_busy = true;
    m_message.reset();
    Q_EMIT changed();

    const QStringList candidates = allowed();
    const QString appID = *id;
    QPointer<UninstallerStore> self(this);
    QThreadPool::globalInstance()->start([self, candidates, appID] {
        QList<MaintenanceFile> found;
        for (const QString& c : candidates)
            if (const std::optional<MaintenanceFile> f = MaintenanceFiles::inspect(c))
                found.append(*f);
        QMetaObject::invokeMethod(
            self.data(),
            [self, found, appID] {
                if (!self)
                    return;
                self->m_items = found;
                self->m_message = QStringLiteral("Nur exakt zur App-ID «") + appID
                    + QStringLiteral("» passende Pfade. App und Daten einzeln auswählen; App-Daten können Dokumente enthalten.");
                self->m_busy = false;
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

QStringList UninstallerStore::allowed() const
{
    if (!m_app || !m_appID)
        return {};
    return QStringList{*m_app} + MaintenanceRules::relatedPaths(*m_appID, MaintenanceFiles::userFolders());
}

void UninstallerStore::trashSelected()
{
    if (m_busy || !m_app || !m_appID)
        return;
    if (m_hooks.running(*m_appID)) {
        m_message = QStringLiteral("Beende die ausgewählte App vor der Deinstallation.");
        Q_EMIT changed();
        return;
    }
    const QStringList allowedNow = allowed();
    QList<MaintenanceFile> chosen;
    QStringList paths;
    for (const MaintenanceFile& f : m_items) {
        if (m_selected.contains(f.path)) {
            chosen.append(f);
            paths.append(f.path);
        }
    }
    if (chosen.isEmpty())
        return;
    if (!m_hooks.confirm(QStringLiteral("Ausgewählte App-Bestandteile in den Papierkorb?"),
                         MaintenanceAlert::withPaths(QStringLiteral("Auch persönliche App-Daten können betroffen sein. "
                                                                    "Es wird nichts endgültig gelöscht."),
                                                     paths),
                         QStringLiteral("In den Papierkorb")))
        return;
    m_busy = true;
    Q_EMIT changed();

    const QStringList bases = MaintenanceFiles::namedBases();
    TrashMoves moves;
    for (const MaintenanceFile& f : chosen) {
        bool ok = allowedNow.contains(f.path);
        // Data places must still lie inside the home folder, or a base folder
        // the environment names, once links are resolved; the application
        // itself was accepted in its own folder.
        if (ok && f.path != *m_app) {
            const QString at = MaintenanceFiles::resolved(f.path);
            ok = std::any_of(bases.cbegin(), bases.cend(),
                             [&at](const QString& base) { return MaintenanceFiles::isBelow(at, base); });
        }
        moves.move(f, ok);
    }
    moves.apply(m_items, m_selected);
    m_message = moves.message(QStringLiteral(" Bestandteile im Papierkorb."));
    m_busy = false;
    Q_EMIT changed();
}
