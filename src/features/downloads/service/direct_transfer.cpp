#include "features/downloads/service/direct_transfer.h"

#include "features/downloads/rules/download_plan.h"
#include "features/downloads/service/download_files.h"

#include "core/net/emptied_file.h"
#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPointer>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDirect, "ch.tarnwick.quellix.downloads")

namespace {

/// Reserves a hidden temporary name in the folder (created when missing).
std::optional<QString> reserveTemp(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return std::nullopt;
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".quellix-XXXXXX.part")));
    temp.setAutoRemove(false);
    if (!temp.open())
        return std::nullopt;
    return temp.fileName();
}

std::optional<QString> headerText(const Http::Reply& reply, const QByteArray& name)
{
    const QByteArray value = reply.header(name);
    if (value.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(value);
}

} // namespace

DirectTransfer::DirectTransfer(QUrl url, QString folder, Progress progress, Finished finished, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_folder(std::move(folder)), m_progress(std::move(progress)),
      m_finished(std::move(finished))
{
}

DirectTransfer::~DirectTransfer()
{
    if (!m_ended) {
        m_call.abort();
        if (!m_temp.isEmpty())
            QFile::remove(m_temp);
    }
}

QString DirectTransfer::stillAt(const QString& file)
{
    return QStringLiteral(". Die geladene Datei liegt noch unter «") + file + QStringLiteral("»");
}

QString DirectTransfer::folderFailure(const QString& folder)
{
    return QStringLiteral("Speichern im Ordner «") + QFileInfo(QDir::cleanPath(folder)).fileName()
        + QStringLiteral("» ging nicht");
}

void DirectTransfer::start()
{
    const auto temp = reserveTemp(m_folder);
    if (!temp) {
        QMetaObject::invokeMethod(this, [this] { end({Outcome::Kind::failed, folderFailure(m_folder)}); },
                                  Qt::QueuedConnection);
        return;
    }
    m_temp = *temp;
    if (m_url.isLocalFile()) {
        startFile();
        return;
    }
    Http::Request request;
    request.url = m_url;
    request.timeoutMs = timeoutMs;
    request.maxBytes = std::numeric_limits<qint64>::max();
    request.redirects = Http::Redirects::Safe;
    request.saveTo = m_temp;
    request.progress = [this](qint64 received, qint64 total) {
        // At most ten reports a second reach the item.
        if (m_lastReport.isValid() && m_lastReport.elapsed() < 100)
            return;
        m_lastReport.start();
        if (m_progress)
            m_progress(received, total);
    };
    m_call = Http::send(std::move(request), this, [this](const Http::Reply& reply) { done(reply); });
}

void DirectTransfer::startFile()
{
    // A local file (the self test): copied and typed off the main thread.
    struct Copied {
        bool ok = false;
        QString mime;
    };
    QPointer<DirectTransfer> self(this);
    const QString source = m_url.toLocalFile();
    const QString temp = m_temp;
    QThreadPool::globalInstance()->start([self, source, temp] {
        Copied copied;
        QFile in(source);
        QFile out(temp);
        if (in.open(QIODevice::ReadOnly) && EmptiedFile::open(out)) {
            copied.ok = true;
            while (!in.atEnd() && copied.ok) {
                const QByteArray chunk = in.read(1 << 20);
                copied.ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
            }
            copied.ok = copied.ok && out.flush() && ::fsync(out.handle()) == 0;
            copied.mime = QMimeDatabase().mimeTypeForFile(source).name();
        }
        QMetaObject::invokeMethod(
            qApp, [self, copied] {
                if (!self || self->m_ended)
                    return;
                if (!copied.ok) {
                    QFile::remove(self->m_temp);
                    self->end({Outcome::Kind::failed, QStringLiteral("Laden fehlgeschlagen")});
                    return;
                }
                self->deliver(self->m_temp, copied.mime, std::nullopt, self->m_url);
            },
            Qt::QueuedConnection);
    });
}

void DirectTransfer::cancel()
{
    if (m_ended)
        return;
    m_ended = true;
    m_call.abort();
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
    deleteLater();
}

void DirectTransfer::done(const Http::Reply& reply)
{
    if (m_ended)
        return;
    if (!reply.ok()) {
        QFile::remove(m_temp);
        qCInfo(lcDirect) << "transfer failed:" << reply.detail;
        switch (reply.error) {
        case Http::Error::Offline: end({Outcome::Kind::failed, QStringLiteral("Keine Internetverbindung")}); return;
        case Http::Error::Refused:
            end({Outcome::Kind::failed, QStringLiteral("Der Server nimmt keine Verbindung an")});
            return;
        case Http::Error::Network: end({Outcome::Kind::failed, QStringLiteral("Die Verbindung ist abgebrochen")}); return;
        case Http::Error::File: end({Outcome::Kind::failed, folderFailure(m_folder)}); return;
        case Http::Error::Aborted: return;
        default: end({Outcome::Kind::failed, QStringLiteral("Laden fehlgeschlagen")}); return;
        }
    }
    if (reply.status < 200 || reply.status > 299) {
        QFile::remove(m_temp);
        end({Outcome::Kind::failed, reply.status == 404
                                        ? QStringLiteral("Nicht gefunden (404)")
                                        : QStringLiteral("Server antwortet mit Fehler ") + QString::number(reply.status)});
        return;
    }
    std::optional<QString> mime = headerText(reply, "Content-Type");
    if (mime)
        mime = mime->section(QLatin1Char(';'), 0, 0).trimmed();
    const QByteArray disposition = reply.header("Content-Disposition");
    deliver(m_temp, mime, disposition.isEmpty() ? std::nullopt : DownloadPlan::dispositionName(disposition),
            reply.finalUrl.isValid() && !reply.finalUrl.isEmpty() ? reply.finalUrl : m_url);
}

void DirectTransfer::deliver(const QString& temp, const std::optional<QString>& mime,
                             const std::optional<QString>& suggested, const QUrl& finalUrl)
{
    const bool media = DownloadPlan::format(mime).has_value();
    const bool other = DownloadPlan::classify(m_url).kind == LinkKind::Kind::other;
    if (!media && (other || (mime && mime->toLower() == QLatin1String("text/html")))) {
        QFile::remove(temp);
        end({Outcome::Kind::notMedia, {}});
        return;
    }
    const QString name = DownloadPlan::fileName(suggested, finalUrl, mime);
    // A downloaded file is an ordinary document of the user.
    ::chmod(QFile::encodeName(temp).constData(), mode_t(SafeFile::documentMode()));
    DownloadFiles::moveInLater(temp, m_folder, name, this, [this, temp](const std::optional<QString>& saved,
                                                                        const QString& unsynced) {
        if (m_ended) {
            // Cancelled meanwhile: nothing of it stays.
            QFile::remove(saved.value_or(temp));
            return;
        }
        if (saved)
            end({Outcome::Kind::file, *saved, unsynced});
        else
            // The whole file, not moved: the only copy stays where it is, named.
            end({Outcome::Kind::failed, folderFailure(m_folder) + stillAt(temp)});
    });
}

void DirectTransfer::end(const Outcome& outcome)
{
    if (m_ended)
        return;
    m_ended = true;
    m_temp.clear();
    // Done once: the transfer goes when its outcome has been handed over.
    deleteLater();
    if (m_finished)
        m_finished(outcome);
}
