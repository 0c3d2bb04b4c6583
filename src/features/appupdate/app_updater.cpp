#include "features/appupdate/app_updater.h"

#include "core/app_relaunch.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_file.h"
#include "core/toasts.h"
#include "features/appupdate/rules/app_update_plan.h"
#include "features/appupdate/service/update_install.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>


Q_LOGGING_CATEGORY(lcUpdate, "ch.tarnwick.quellix.appupdate")

namespace {

constexpr qint64 spacingSeconds = 72000; // 20 h between automatic checks
constexpr qint64 maxSignatureBytes = 8 * 1024;
constexpr qint64 maxFeedBytes = 1024 * 1024;
constexpr int feedTimeoutMs = 20'000;
constexpr const char* userAgent = "Quellix";

bool askWithAlert(const QString& message, const QString& details)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quellix"), message);
    box.setInformativeText(details);
    box.setTextFormat(Qt::PlainText);
    QPushButton* update = box.addButton(QStringLiteral("Aktualisieren"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Später"), QMessageBox::RejectRole);
    box.setDefaultButton(update);
    box.exec();
    return box.clickedButton() == update;
}

QString readSmall(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

AppUpdater& AppUpdater::shared()
{
    static AppUpdater* instance = [] {
        Environment env;
        env.prefs = &Prefs::shared();
        env.install = AppInstall::around(Paths::executable(), QCoreApplication::applicationVersion());
        return new AppUpdater(std::move(env));
    }();
    return *instance;
}

AppUpdater::AppUpdater(Environment environment, QObject* parent) : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.send)
        m_env.send = Http::send;
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_env.confirm)
        m_env.confirm = askWithAlert;
    if (!m_env.relaunch)
        m_env.relaunch = [](const QString& executable) { AppRelaunch::now({}, executable); };
}

AppUpdater::~AppUpdater() = default;

QString AppUpdater::availableVersion() const
{
    return m_status.kind == Status::Kind::available ? m_status.payload : QString();
}

void AppUpdater::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

void AppUpdater::check(bool automatic)
{
    if (qEnvironmentVariableIsSet("APP_SNAPSHOT") || qEnvironmentVariableIsSet("APP_SNAP") || Paths::isOverridden())
        return;
    if (automatic) {
        if (const auto last = m_env.prefs->appUpdateLastCheck(); last && last->secsTo(m_env.now()) < spacingSeconds)
            return;
    }
    if (m_checking)
        return;
    m_checking = true;
    setStatus({Status::Kind::checking, {}});
    QMetaObject::invokeMethod(this, [this, automatic] { runCheck(automatic); }, Qt::QueuedConnection);
}

void AppUpdater::runCheck(bool automatic)
{
    m_env.prefs->setAppUpdateLastCheck(m_env.now());
    const std::optional<AppVersion> running = AppVersion::parse(m_env.install.version);

    Http::Request request;
    request.url = QUrl(m_env.prefs->appUpdateFeed());
    request.headers = {{"User-Agent", QByteArray(userAgent)}, {"Accept", "application/vnd.github+json"}};
    request.timeoutMs = feedTimeoutMs;
    request.maxBytes = maxFeedBytes;
    m_env.send(std::move(request), this, [this, automatic, running](const Http::Reply& reply) {
        std::optional<GitHubRelease> release;
        if (!reply.ok() || reply.status == 0) {
            // No connection, a time-out, TLS: silent, as if there were no release.
            qCInfo(lcUpdate) << "release feed unreachable:" << reply.detail;
        } else if (reply.success()) {
            release = GitHubRelease::decode(reply.body);
        } else if (reply.status != 404) {
            setStatus({Status::Kind::failed, QStringLiteral("GitHub antwortet mit ") + QString::number(reply.status) +
                                                 QLatin1Char('.')});
        }
        if (release && running) {
            const auto version = release->version();
            const auto zip = release->zipAsset();
            if (version && zip && *running < *version) {
                const auto signature = release->signatureAsset(*zip);
                offer(version->display(), zip->browserDownloadURL, signature ? signature->browserDownloadURL : QUrl(),
                      QUrl(release->htmlURL, QUrl::StrictMode));
                if (automatic)
                    Toasts::show(Toast(QStringLiteral("arrow.down.app"),
                                       QStringLiteral("Quellix ") + version->display() + QStringLiteral(" ist bereit")),
                                 8);
                endCheck();
                return;
            }
        }
        askLocal(automatic, running);
    });
}

void AppUpdater::askLocal(bool automatic, const std::optional<AppVersion>& running)
{
    std::optional<AppVersion> best;
    QString bestZip;
    const QString folder = qEnvironmentVariable("APP_RELEASES");
    if (!folder.isEmpty()) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            const auto version = AppUpdatePlan::newestICloud({entry.fileName()});
            if (!version)
                continue;
            const QString zip = entry.absoluteFilePath() + QStringLiteral("/Dateien/Linux/") +
                                AppUpdatePlan::zipName(version->display());
            if (QFileInfo::exists(zip) && (!best || *best < *version)) {
                best = version;
                bestZip = zip;
            }
        }
    }
    if (best && running && *running < *best) {
        offer(best->display(), QUrl::fromLocalFile(bestZip), QUrl::fromLocalFile(bestZip + QStringLiteral(".minisig")), {});
        if (automatic)
            Toasts::show(Toast(QStringLiteral("arrow.down.app"),
                               QStringLiteral("Quellix ") + best->display() + QStringLiteral(" liegt in den Releases")),
                         8);
    } else if (m_status.kind != Status::Kind::failed) {
        setStatus({Status::Kind::upToDate, {}});
        if (!automatic)
            Toasts::show(Toast(QStringLiteral("checkmark.circle"), QStringLiteral("Quellix ist aktuell")), 4);
    }
    endCheck();
}

void AppUpdater::offer(const QString& version, const QUrl& zip, const QUrl& signature, const QUrl& notes)
{
    if (m_foundVersion != version) {
        m_foundVersion = version;
        Q_EMIT foundVersionChanged();
    }
    m_zipURL = zip;
    m_signatureURL = signature;
    const QUrl validNotes = notes.isValid() ? notes : QUrl();
    if (m_notesURL != validNotes) {
        m_notesURL = validNotes;
        Q_EMIT notesURLChanged();
    }
    setStatus({Status::Kind::available, version});
}

void AppUpdater::endCheck() { m_checking = false; }

void AppUpdater::install()
{
    if (m_status.kind != Status::Kind::available || m_zipURL.isEmpty())
        return;
    const QString version = m_foundVersion.value_or(QString());
    if (!m_env.install.notUpdatable.isEmpty()) {
        setStatus({Status::Kind::failed, m_env.install.notUpdatable});
        return;
    }
    if (!m_env.confirm(QStringLiteral("Quellix ") + version + QStringLiteral(" laden?"),
                       QStringLiteral("Der Ordner ") + m_env.install.root +
                           QStringLiteral(" wird ersetzt und neu gestartet. Die Datei ist mit dem Schlüssel von "
                                          "Quellix signiert.")))
        return;
    setStatus({Status::Kind::downloading, {}});

    QString error;
    const auto work = UpdateInstall::makeWorkFolder(&error);
    if (!work) {
        setStatus({Status::Kind::failed, error});
        return;
    }
    const QString zip = *work + QStringLiteral("/update.zip");
    const QString signature = *work + QStringLiteral("/update.zip.minisig");
    const QUrl zipURL = m_zipURL;
    const QUrl signatureURL = m_signatureURL;
    if (zipURL.isLocalFile()) {
        // A release from the local folder: the files are copied by the worker.
        unpackAndSwap(*work, zipURL.toLocalFile(), signatureURL.toLocalFile());
        return;
    }
    if (!AppUpdatePlan::isAllowedDownload(zipURL) || !AppUpdatePlan::isAllowedDownload(signatureURL)) {
        fail(UpdateInstall::description(UpdateInstall::Failure::badURL), *work);
        return;
    }
    const QString folder = *work;
    download(zipURL, zip, UpdateInstall::maxArchiveBytes, [this, folder, zip, signature, signatureURL](const QString& problem) {
        if (!problem.isEmpty()) {
            fail(problem, folder);
            return;
        }
        download(signatureURL, signature, maxSignatureBytes, [this, folder, zip, signature](const QString& signatureProblem) {
            if (!signatureProblem.isEmpty())
                fail(signatureProblem, folder);
            else
                unpackAndSwap(folder, zip, signature);
        });
    });
}

void AppUpdater::download(const QUrl& url, const QString& path, qint64 limit, std::function<void(const QString&)> done)
{
    Http::Request request;
    request.url = url;
    request.headers = {{"User-Agent", QByteArray(userAgent)}};
    request.redirects = Http::Redirects::Checked;
    request.maxRedirects = 5;
    request.allowRedirect = [](const QUrl& to) { return AppUpdatePlan::isAllowedDownload(to); };
    // The time-out restarts with every byte: it ends a stalled download.
    request.timeoutMs = m_env.stallMs;
    request.maxBytes = limit;
    // An error page is never stored: the file holds a 2xx body or is removed.
    request.saveTo = path;
    m_env.send(std::move(request), this, [done = std::move(done)](const Http::Reply& reply) {
        QString message;
        if (reply.error == Http::Error::Redirect)
            message = UpdateInstall::description(UpdateInstall::Failure::badURL);
        else if (reply.error == Http::Error::TooLarge)
            message = QStringLiteral("Das Update ist grösser als erlaubt.");
        else if (reply.error == Http::Error::File)
            message = QStringLiteral("Das Update liess sich nicht speichern.");
        else if (reply.status != 0 && (reply.status < 200 || reply.status >= 300))
            message = QStringLiteral("Der Download wurde mit dem Status ") + QString::number(reply.status) +
                      QStringLiteral(" abgelehnt.");
        else if (!reply.ok())
            message = QStringLiteral("Der Download ist abgebrochen.");
        if (!message.isEmpty())
            qCInfo(lcUpdate) << "download failed:" << reply.status << reply.detail;
        done(message);
    });
}

void AppUpdater::unpackAndSwap(const QString& work, const QString& zip, const QString& signature)
{
    const QString key = m_env.prefs->appUpdateKey();
    const QString root = m_env.install.root;
    QPointer<AppUpdater> self(this);
    auto future = QtConcurrent::run([work, zip, signature, key, root] {
        QString archive = zip;
        QString signatureFile = signature;
        if (!zip.startsWith(work + QLatin1Char('/'))) {
            // Copied first, so that the file checked is the file unpacked.
            archive = work + QStringLiteral("/update.zip");
            signatureFile = work + QStringLiteral("/update.zip.minisig");
            // A synced copy: a full disk fails here, not as a cut archive later.
            if (QFileInfo(zip).size() > UpdateInstall::maxArchiveBytes || !SafeFile::copyNew(zip, archive, 0600))
                return UpdateInstall::Outcome{{}, UpdateInstall::description(UpdateInstall::Failure::unpack)};
            // A signature that did not come along fails the check below, with its own words.
            (void)SafeFile::copyNew(signature, signatureFile, 0600);
        }
        const QByteArray signatureText = readSmall(signatureFile, maxSignatureBytes).toUtf8();
        return UpdateInstall::install(archive, signatureText, key, work, root);
    });
    auto* watcher = new QFutureWatcher<UpdateInstall::Outcome>(this);
    connect(watcher, &QFutureWatcher<UpdateInstall::Outcome>::finished, this, [this, watcher, work] {
        watcher->deleteLater();
        const UpdateInstall::Outcome outcome = watcher->result();
        if (!outcome.message.isEmpty()) {
            fail(outcome.message, work);
            return;
        }
        QDir(work).removeRecursively();
        Toasts::show(Toast(QStringLiteral("checkmark.circle"), QStringLiteral("Update installiert, Neustart…")), 4);
        m_env.relaunch(m_env.install.executable());
    });
    watcher->setFuture(future);
}

void AppUpdater::fail(const QString& message, const QString& work)
{
    if (!work.isEmpty())
        QDir(work).removeRecursively();
    setStatus({Status::Kind::failed, message});
}

void AppUpdater::finishUpdate()
{
    for (const QString& backup : UpdateInstall::leftBackups(m_env.install.root)) {
        if (!QFile::moveToTrash(backup))
            qCWarning(lcUpdate) << "old copy stays beside the new one:" << backup;
    }
}
