#include "features/maintenance/disk_image_installer.h"

#include "core/safe_file.h"
#include "features/maintenance/rules/disk_image_rules.h"
#include "platform/disk_images.h"
#include "platform/file_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>

namespace {

QString standard(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

/// Runs `work` off the main thread and hands its result to `done` on it.
template<typename T>
void offMain(QObject* context, std::function<T()> work, std::function<void(const T&)> done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

DiskImageInstaller& DiskImageInstaller::shared()
{
    static DiskImageInstaller* installer = [] {
        Parts parts;
        parts.chooseImage = [] {
            return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Disk-Image auswählen"), QDir::homePath(),
                                                QStringLiteral("Disk-Images (*.iso *.img *.ISO *.IMG)"));
        };
        parts.confirm = MaintenanceAlert::ask;
        parts.reveal = [](const QString& path) { FileManager::showItems({QUrl::fromLocalFile(path)}); };
        parts.home = QDir::homePath();
        return new DiskImageInstaller(std::move(parts), qApp);
    }();
    return *installer;
}

DiskImageInstaller::DiskImageInstaller(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {}

DiskImages& DiskImageInstaller::images() const { return m_parts.images ? *m_parts.images : DiskImages::shared(); }

void DiskImageInstaller::setMessage(const QString& message)
{
    m_message = message;
    Q_EMIT changed();
}

void DiskImageInstaller::setInstallForCurrentUser(bool on)
{
    if (m_forCurrentUser == on)
        return;
    m_forCurrentUser = on;
    Q_EMIT changed();
}

QStringList DiskImageInstaller::topLevelApps(const QString& folder)
{
    QStringList out;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (DiskImageRules::isAppImage(entry.fileName(), file.read(DiskImageRules::headerBytes)))
            out << standard(entry.filePath());
    }
    return out;
}

void DiskImageInstaller::chooseDiskImage()
{
    if (m_busy || !m_owned.isEmpty()) {
        setMessage(QStringLiteral("Wirf das vorherige Image zuerst aus."));
        return;
    }
    const QString image = m_parts.chooseImage ? m_parts.chooseImage() : QString();
    if (image.isEmpty())
        return;
    m_busy = true;
    m_apps.clear();
    m_message.reset();
    m_installed.reset();
    Q_EMIT changed();
    struct Opened {
        DiskImages::Attached attached;
        QSet<QString> before;
        QStringList apps;
    };
    DiskImages* service = &images();
    offMain<Opened>(
        this,
        [service, image] {
            Opened o;
            for (const QString& m : service->mounted())
                o.before.insert(standard(m));
            o.attached = service->attach(image);
            for (const QString& m : std::as_const(o.attached.mountPoints))
                o.apps += topLevelApps(m);
            return o;
        },
        [this](const Opened& o) {
            m_busy = false;
            if (o.attached.mountPoints.isEmpty()) {
                m_message = QStringLiteral("Das Image konnte nicht geöffnet werden. ") + o.attached.error;
                Q_EMIT changed();
                return;
            }
            // An image that was open before stays the user's: never ejected here.
            for (const QString& m : o.attached.mountPoints)
                if (!o.before.contains(standard(m)))
                    m_owned << standard(m);
            m_apps = o.apps;
            m_message = m_apps.isEmpty()
                            ? QStringLiteral("Im obersten Image-Ordner wurde kein AppImage gefunden. Installer und Skripte "
                                             "werden nicht ausgeführt.")
                            : QStringLiteral("App zum Kopieren auswählen. Es wird kein Installer und kein Skript ausgeführt "
                                             "und keine App automatisch gestartet.");
            Q_EMIT changed();
        });
}

QString DiskImageInstaller::copyWithoutReplacing(const QString& app, const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(folder);
    const QString staging =
        QDir(folder).filePath(QStringLiteral(".quellix-install-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QString error;
    QString why;
    // Every byte on the disk before the app takes its name: a full disk
    // leaves no cut app behind.
    if (!SafeFile::copyNew(app, staging, 0700, &why))
        error = QStringLiteral("Die Datei liess sich nicht kopieren: %1.").arg(SafeFile::reasonIn(why));
    else if (!QFile::setPermissions(staging, QFile::permissions(app) | QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner))
        error = QStringLiteral("Die Rechte der Kopie lassen sich nicht setzen.");
    else if (!SafeFile::renameNoReplace(staging, target))
        error = errno == EEXIST ? QStringLiteral("Am Ziel ist inzwischen eine Datei gleichen Namens.")
                                : QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty() && QFileInfo::exists(staging))
        QFile::remove(staging);
    return error;
}

void DiskImageInstaller::install(const QString& app)
{
    if (m_busy || !m_apps.contains(app) || !app.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive))
        return;
    const QString folder = m_forCurrentUser ? QDir(m_parts.home).filePath(QStringLiteral("Applications")) : m_parts.sharedFolder;
    const QString fileName = QFileInfo(app).fileName();
    const QString target = QDir(folder).filePath(fileName);
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        setMessage(QStringLiteral("«%1» existiert am Ziel bereits. Die vorhandene App wird nicht überschrieben.").arg(fileName));
        return;
    }
    if (!m_parts.confirm
        || !m_parts.confirm(QStringLiteral("«%1» installieren?").arg(DiskImageRules::displayName(fileName)),
                            QStringLiteral("Die App wird nach %1 kopiert und nicht gestartet. Prüfe ihre Herkunft, bevor du "
                                           "sie öffnest: hier wird nichts davon umgangen.")
                                .arg(target),
                            QStringLiteral("App kopieren")))
        return;
    m_busy = true;
    Q_EMIT changed();
    offMain<QString>(
        this, [app, target] { return copyWithoutReplacing(app, target); },
        [this, target](const QString& error) {
            m_busy = false;
            if (error.isEmpty()) {
                m_installed = target;
                m_message = QStringLiteral("App installiert. Du kannst sie im Dateimanager prüfen und öffnen.");
            } else {
                m_message = QStringLiteral("App konnte nicht kopiert werden: ") + error;
            }
            Q_EMIT changed();
        });
}

void DiskImageInstaller::eject()
{
    if (m_busy || m_owned.isEmpty())
        return;
    m_busy = true;
    Q_EMIT changed();
    DiskImages* service = &images();
    const QStringList owned = m_owned;
    offMain<QStringList>(
        this,
        [service, owned] {
            QStringList left;
            for (const QString& m : owned)
                if (!service->detach(m))
                    left << m;
            return left;
        },
        [this](const QStringList& left) {
            m_busy = false;
            m_owned = left;
            if (!left.isEmpty()) {
                m_message = QStringLiteral("Das Image ist noch in Benutzung. Schliesse zugehörige Dateimanager-Fenster und "
                                           "versuche es erneut.");
            } else {
                m_apps.clear();
                m_message = QStringLiteral("Image ausgeworfen.");
            }
            Q_EMIT changed();
        });
}

void DiskImageInstaller::revealInstalled()
{
    if (m_installed && m_parts.reveal)
        m_parts.reveal(*m_installed);
}
