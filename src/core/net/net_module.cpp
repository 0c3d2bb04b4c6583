// The HTTP transfers behind core/http.h, on Qt's network access manager: one
// manager per thread, no cookies kept, no cache, proxies as the desktop sets
// them in the environment. Bodies saved to a file take core/net/file_transfer.h.

#include "core/net/net_module_api.h"

#include "core/net/emptied_file.h"
#include "core/net/file_transfer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>

#include <unistd.h>

namespace {

/// Takes no cookie: no request of the program carries another's state.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QNetworkAccessManager& manager()
{
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) {
        auto* made = new QNetworkAccessManager;
        made->setCookieJar(new NoCookies(made));
        managers.setLocalData(made);
    }
    return *managers.localData();
}

QNetworkRequest::RedirectPolicy policy(Http::Redirects redirects)
{
    switch (redirects) {
    case Http::Redirects::None:
        return QNetworkRequest::ManualRedirectPolicy;
    case Http::Redirects::SameOrigin:
        return QNetworkRequest::SameOriginRedirectPolicy;
    case Http::Redirects::Safe:
    case Http::Redirects::Checked:
        // Every hop passes redirected(): the downgrade check and the
        // caller's own.
        return QNetworkRequest::UserVerifiedRedirectPolicy;
    }
    return QNetworkRequest::UserVerifiedRedirectPolicy;
}

bool successStatus(int status) { return status >= 200 && status < 300; }

/// How much of the answer the reply holds before the transfer thread waits
/// for us: bounded, so a fast server never piles a body up in memory, and
/// large, so each wake-up moves a good part of a second's worth of bytes.
constexpr qint64 readBufferBytes = 4 * 1024 * 1024;
/// The block a body bound for a file passes through, reused for the whole
/// transfer so no fresh memory is touched per piece.
constexpr qint64 fileBlockBytes = 1024 * 1024;
/// Progress goes out at most this often (and once more at the end).
constexpr qint64 progressEveryMs = 50;

class Transfer final : public QObject {
public:
    Transfer(const Http::Request& request, QObject* context, Http::Done done)
        : m_request(request), m_context(context), m_done(std::move(done))
    {
        QNetworkRequest out(request.url);
        for (const Http::Header& header : request.headers)
            out.setRawHeader(header.first, header.second);
        out.setTransferTimeout(request.timeoutMs);
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy(request.redirects));
        out.setMaximumRedirectsAllowed(request.maxRedirects);
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

        if (!request.saveTo.isEmpty()) {
            m_file.setFileName(request.saveTo);
            // Blocks go straight to the file: QFile's own buffer would only
            // copy them once more.
            if (!EmptiedFile::open(m_file, QIODevice::Unbuffered)
                || !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                m_failure = Http::Error::File;
                m_detail = m_file.errorString();
                QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
                return;
            }
        }

        m_reply = manager().sendCustomRequest(out, request.method, request.body);
        m_reply->setParent(this);
        m_reply->setReadBufferSize(readBufferBytes);
        if (context)
            connect(context, &QObject::destroyed, this, [this] { abortSilently(); });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { checkLength(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { take(); });
        connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& to) { redirected(to); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finish(); });
    }

    void abortSilently()
    {
        m_done = nullptr;
        m_failure = Http::Error::Aborted;
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
        else
            finish();
    }

private:
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void stop(Http::Error error)
    {
        if (m_failure == Http::Error::None)
            m_failure = error;
        m_reply->abort();
    }

    void checkLength()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_request.maxBytes)
            stop(Http::Error::TooLarge);
    }

    void redirected(const QUrl& to)
    {
        const bool downgrade = m_request.url.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
        if (downgrade || (m_request.allowRedirect && !m_request.allowRedirect(to))) {
            stop(Http::Error::Redirect);
            return;
        }
        Q_EMIT m_reply->redirectAllowed();
    }

    void take()
    {
        if (m_failure != Http::Error::None)
            return;
        if (m_file.isOpen() && !m_request.piece && successStatus(status())) {
            takeIntoFile();
            return;
        }
        const QByteArray piece = m_reply->readAll();
        if (piece.isEmpty())
            return;
        m_received += piece.size();
        if (m_received > m_request.maxBytes) {
            stop(Http::Error::TooLarge);
            return;
        }
        const bool toFile = m_file.isOpen() && successStatus(status());
        if (toFile) {
            if (m_file.write(piece) != piece.size()) {
                m_detail = m_file.errorString();
                stop(Http::Error::File);
                return;
            }
        } else {
            m_body += piece;
        }
        if (m_request.piece)
            m_request.piece(piece);
        report(false);
    }

    /// The body of a saved answer: read in large blocks into one buffer and
    /// written from there, with no copy kept and no piece handed out.
    void takeIntoFile()
    {
        if (m_block.isEmpty())
            m_block.resize(fileBlockBytes);
        for (;;) {
            const qint64 read = m_reply->read(m_block.data(), m_block.size());
            if (read <= 0)
                break;
            m_received += read;
            if (m_received > m_request.maxBytes) {
                stop(Http::Error::TooLarge);
                return;
            }
            if (m_file.write(m_block.constData(), read) != read) {
                m_detail = m_file.errorString();
                stop(Http::Error::File);
                return;
            }
        }
        report(false);
    }

    /// Progress, coalesced: a fast transfer wakes its caller a few dozen
    /// times a second, not once per network piece. `last` sends what is
    /// still unsent.
    void report(bool last)
    {
        if (!m_request.progress || m_received == m_reported)
            return;
        if (!last && m_sinceReport.isValid() && m_sinceReport.elapsed() < progressEveryMs)
            return;
        m_sinceReport.start();
        m_reported = m_received;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_request.progress(m_received, length.isValid() ? length.toLongLong() : -1);
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        Http::Reply reply;
        reply.finalUrl = m_request.url;
        if (m_reply) {
            if (m_failure == Http::Error::None) {
                take();
                report(true);
            }
            reply.status = status();
            reply.finalUrl = m_reply->url();
            for (const auto& pair : m_reply->rawHeaderPairs())
                reply.headers << Http::Header{pair.first, pair.second};
            if (m_failure == Http::Error::None) {
                switch (m_reply->error()) {
                case QNetworkReply::NoError:
                    break;
                case QNetworkReply::OperationCanceledError:
                case QNetworkReply::TimeoutError:
                    m_failure = Http::Error::Timeout;
                    break;
                case QNetworkReply::HostNotFoundError:
                    m_failure = Http::Error::Offline;
                    break;
                case QNetworkReply::ConnectionRefusedError:
                    m_failure = Http::Error::Refused;
                    break;
                case QNetworkReply::InsecureRedirectError:
                case QNetworkReply::TooManyRedirectsError:
                    m_failure = Http::Error::Redirect;
                    break;
                default:
                    // An HTTP error status is an answer, not a failed transfer;
                    // a connection lost in the middle of the body is one.
                    if (reply.status == 0 || m_reply->error() < QNetworkReply::ProxyConnectionRefusedError)
                        m_failure = Http::Error::Network;
                    break;
                }
            }
            if (m_detail.isEmpty() && m_reply->error() != QNetworkReply::NoError)
                m_detail = m_reply->errorString();
        }
        reply.error = m_failure;
        reply.detail = m_detail;
        reply.body = std::move(m_body);
        if (m_file.isOpen() || !m_request.saveTo.isEmpty()) {
            // Kept once every byte is on the disk.
            const bool keep = m_file.isOpen() && m_file.flush() && ::fsync(m_file.handle()) == 0 && reply.ok()
                && successStatus(reply.status);
            if (m_file.isOpen())
                m_file.close();
            if (!keep)
                QFile::remove(m_request.saveTo);
        }
        const bool answer = m_done && (m_context.isNull() == m_noContext);
        Http::Done done = std::move(m_done);
        deleteLater();
        if (answer)
            done(reply);
    }

    Http::Request m_request;
    QPointer<QObject> m_context;
    const bool m_noContext = m_context.isNull();
    Http::Done m_done;
    QNetworkReply* m_reply = nullptr;
    QFile m_file;
    QByteArray m_body;
    QByteArray m_block;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    QElapsedTimer m_sinceReport;
    Http::Error m_failure = Http::Error::None;
    QString m_detail;
    bool m_finished = false;
};

QObject* send(const Http::Request& request, QObject* context, Http::Done done)
{
    // A body bound for a file moves on a thread of its own; everything else
    // (answers kept in memory, streamed pieces, checked redirects) on Qt's
    // network stack.
    if (NetFile::takes(request))
        return NetFile::send(request, context, std::move(done));
    return new Transfer(request, context, std::move(done));
}

void abort(QObject* transfer)
{
    if (NetFile::abort(transfer))
        return;
    if (auto* running = dynamic_cast<Transfer*>(transfer))
        running->abortSilently();
}

const NetModuleApi api{netModuleVersion, &send, &abort};

} // namespace

extern "C" QUELLIX_EXPORT const NetModuleApi* quellix_net_module() { return &api; }
