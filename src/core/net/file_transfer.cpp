#include "core/net/file_transfer.h"

#include "core/net/emptied_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Progress goes out at most this often (and once more at the end).
constexpr qint64 progressEveryMs = 50;
/// An error page is kept in the reply up to this size, never written to the file.
constexpr qsizetype errorBodyBytes = 1024 * 1024;
/// The socket is read in pieces of this size: few wake-ups, little memory.
constexpr long receiveBufferBytes = 512 * 1024;
/// The disk is handed the file's bytes in runs of this size as they come, so
/// that it writes while the rest arrives and the sync at the end waits for
/// the last run only, not for the whole file.
constexpr qint64 writeBehindBytes = 8 * 1024 * 1024;

bool successStatus(long status) { return status >= 200 && status < 300; }

bool webScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

class FileTransfer;

/// What the worker thread and the caller's thread share. The worker writes
/// the results; the caller reads them only after the worker's last message.
struct Job {
    Http::Request request;
    std::atomic<bool> stop{false};

    // The worker's own while it runs, handed over at its end.
    CURL* curl = nullptr;
    int fd = -1;
    long status = 0;
    QList<Http::Header> headers;
    QByteArray body;
    QUrl finalUrl;
    qint64 received = 0;
    qint64 handedToDisk = 0; // of `received`, what the disk was told to write
    qint64 total = -1;
    bool tooLarge = false;
    bool fileFailed = false;
    bool timedOut = false;
    QString detail;
    Http::Error error = Http::Error::None;
    QElapsedTimer sinceReport;
    QElapsedTimer sinceBytes;
    qint64 reported = 0;
    FileTransfer* owner = nullptr;
};

class FileTransfer final : public QObject {
public:
    FileTransfer(const Http::Request& request, QObject* context, Http::Done done)
        : m_job(std::make_shared<Job>()), m_context(context), m_done(std::move(done))
    {
        m_job->request = request;
        // The worker needs none of the caller's functions: they run here.
        m_job->request.progress = nullptr;
        m_job->request.piece = nullptr;
        m_job->request.allowRedirect = nullptr;
        m_job->owner = this;
        m_progress = request.progress;
        if (context)
            connect(context, &QObject::destroyed, this, [this] { abortSilently(); });
        // The object outlives the worker: it goes only in ended(), the
        // worker's last message.
        startWorker(m_job);
    }

    void abortSilently()
    {
        m_done = nullptr;
        m_progress = nullptr;
        m_aborted = true;
        m_job->stop = true;
    }

    void progressed(qint64 received, qint64 total)
    {
        if (m_ended || !m_progress || received == m_reported)
            return;
        m_reported = received;
        m_progress(received, total);
    }

    void ended()
    {
        m_ended = true;
        Job& job = *m_job;
        Http::Reply reply;
        reply.status = int(job.status);
        reply.headers = job.headers;
        reply.finalUrl = job.finalUrl.isValid() && !job.finalUrl.isEmpty() ? job.finalUrl : job.request.url;
        reply.error = m_aborted ? Http::Error::Aborted : job.error;
        reply.detail = job.detail;
        if (!successStatus(job.status))
            reply.body = job.body;
        if (!reply.ok() || !successStatus(job.status))
            QFile::remove(job.request.saveTo);
        else if (m_progress && job.received != m_reported)
            m_progress(job.received, job.total);
        const bool answer = m_done && (m_context.isNull() == m_noContext);
        Http::Done done = std::move(m_done);
        deleteLater();
        if (answer)
            done(reply);
    }

private:
    static void run(Job& job);
    static void startWorker(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> m_job;
    QPointer<QObject> m_context;
    const bool m_noContext = m_context.isNull();
    Http::Done m_done;
    std::function<void(qint64, qint64)> m_progress;
    qint64 m_reported = 0;
    bool m_aborted = false;
    bool m_ended = false;
};

long statusOf(const Job& job)
{
    long status = 0;
    curl_easy_getinfo(job.curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    // Each answer (an interim one, a redirect) starts its headers afresh.
    if (line.startsWith("HTTP/")) {
        job.headers.clear();
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        job.headers << Http::Header{line.left(colon).trimmed(), line.mid(colon + 1).trimmed()};
    return bytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const size_t bytes = size * count;
    if (job.stop)
        return 0;
    job.sinceBytes.start();
    if (!successStatus(statusOf(job))) {
        // A redirect's or an error's page: kept for the reply, not saved.
        if (job.body.size() < errorBodyBytes)
            job.body.append(data, qsizetype(std::min<size_t>(bytes, size_t(errorBodyBytes - job.body.size()))));
        return bytes;
    }
    job.received += qint64(bytes);
    if (job.received > job.request.maxBytes) {
        job.tooLarge = true;
        return 0;
    }
    for (size_t written = 0; written < bytes;) {
        const ssize_t n = ::write(job.fd, data + written, bytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            job.fileFailed = true;
            job.detail = QString::fromLocal8Bit(std::strerror(errno));
            return 0;
        }
        written += size_t(n);
    }
    if (job.received - job.handedToDisk >= writeBehindBytes) {
        // Starts the writing only; a failure shows in the sync at the end.
        ::sync_file_range(job.fd, job.handedToDisk, job.received - job.handedToDisk, SYNC_FILE_RANGE_WRITE);
        job.handedToDisk = job.received;
    }
    return bytes;
}

int onProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
{
    Job& job = *static_cast<Job*>(user);
    if (job.stop)
        return 1;
    if (job.sinceBytes.elapsed() > job.request.timeoutMs) {
        job.timedOut = true;
        return 1;
    }
    if (!successStatus(statusOf(job)))
        return 0;
    job.total = total > 0 ? qint64(total) : -1;
    if (job.received != job.reported && (!job.sinceReport.isValid() || job.sinceReport.elapsed() >= progressEveryMs)) {
        job.sinceReport.start();
        job.reported = job.received;
        FileTransfer* owner = job.owner;
        const qint64 received = job.received;
        const qint64 length = job.total;
        QMetaObject::invokeMethod(owner, [owner, received, length] { owner->progressed(received, length); },
                                  Qt::QueuedConnection);
    }
    return 0;
}

/// Whether the request's policy lets the transfer go on from `from` to `to`.
bool redirectAllowed(const Http::Request& request, const QUrl& from, const QUrl& to)
{
    if (!to.isValid() || !webScheme(to))
        return false;
    switch (request.redirects) {
    case Http::Redirects::None:
    case Http::Redirects::Checked:
        return false;
    case Http::Redirects::SameOrigin:
        return to.scheme() == from.scheme() && to.host().compare(from.host(), Qt::CaseInsensitive) == 0
            && to.port(-1) == from.port(-1);
    case Http::Redirects::Safe:
        return !(request.url.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"));
    }
    return false;
}

Http::Error errorOf(const Job& job, CURLcode code)
{
    if (job.stop)
        return Http::Error::Aborted;
    if (job.timedOut)
        return Http::Error::Timeout;
    if (job.tooLarge)
        return Http::Error::TooLarge;
    if (job.fileFailed)
        return Http::Error::File;
    switch (code) {
    case CURLE_OK: return Http::Error::None;
    case CURLE_OPERATION_TIMEDOUT: return Http::Error::Timeout;
    case CURLE_FILESIZE_EXCEEDED: return Http::Error::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS: return Http::Error::Redirect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Http::Error::Offline;
    case CURLE_COULDNT_CONNECT: {
        long os = 0;
        curl_easy_getinfo(job.curl, CURLINFO_OS_ERRNO, &os);
        return os == ENETUNREACH || os == ENETDOWN || os == EHOSTUNREACH ? Http::Error::Offline
                                                                         : Http::Error::Refused;
    }
    default: return Http::Error::Network;
    }
}

/// The file failed: its error, with the system's reason.
void setFileError(Job& job)
{
    job.error = Http::Error::File;
    job.detail = QString::fromLocal8Bit(std::strerror(errno));
}

/// The request's headers as the library takes them; `agent` tells whether
/// one of them names the user agent.
curl_slist* headerList(const QList<Http::Header>& headers, bool& agent)
{
    curl_slist* list = nullptr;
    for (const Http::Header& header : headers) {
        agent = agent || header.first.compare("User-Agent", Qt::CaseInsensitive) == 0;
        const QByteArray line = header.first + ": " + header.second;
        list = curl_slist_append(list, line.constData());
    }
    return list;
}

/// The transfer's options: web schemes only, redirects followed here, the
/// time and size limits, and the callbacks on `job`.
void configure(Job& job, curl_slist* headers, bool agent, char* message)
{
    const Http::Request& request = job.request;
    CURL* curl = job.curl;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!agent)
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, receiveBufferBytes);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
    // The progress check ends a stalled transfer on time; this is the
    // library's own word for the same, should the checks pause.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(request.timeoutMs / 1000 + 1));
    if (request.maxBytes < std::numeric_limits<qint64>::max())
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);
}

/// One request to `url`, its answer's status and error in the job; false
/// when it failed.
bool fetch(Job& job, const QUrl& url, const char* message)
{
    job.headers.clear();
    job.body.clear();
    job.received = 0;
    job.handedToDisk = 0;
    job.sinceBytes.start();
    curl_easy_setopt(job.curl, CURLOPT_URL, url.toEncoded().constData());
    const CURLcode code = curl_easy_perform(job.curl);
    job.status = statusOf(job);
    job.finalUrl = url;
    job.error = errorOf(job, code);
    if (job.error == Http::Error::None)
        return true;
    job.detail = job.detail.isEmpty() ? QString::fromUtf8(message[0] ? message : curl_easy_strerror(code)) : job.detail;
    return false;
}

/// Requests the URL and each redirect the request's policy allows, until an
/// answer that is not one or a failure.
void fetchFollowingRedirects(Job& job, const char* message)
{
    const Http::Request& request = job.request;
    QUrl url = request.url;
    for (int hop = 0;; ++hop) {
        if (!fetch(job, url, message))
            return;
        char* location = nullptr;
        if (job.status < 300 || job.status > 399 || request.redirects == Http::Redirects::None
            || curl_easy_getinfo(job.curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return;
        const QUrl to = QUrl::fromEncoded(QByteArray(location));
        if (hop >= request.maxRedirects || !redirectAllowed(request, url, to)) {
            job.error = Http::Error::Redirect;
            return;
        }
        url = to;
        // The next answer starts the file afresh.
        if (::ftruncate(job.fd, 0) != 0 || ::lseek(job.fd, 0, SEEK_SET) != 0) {
            job.error = Http::Error::File;
            return;
        }
    }
}

void transfer(Job& job)
{
    char message[CURL_ERROR_SIZE] = {};
    bool agent = false;
    curl_slist* headers = headerList(job.request.headers, agent);
    configure(job, headers, agent, message);
    fetchFollowingRedirects(job, message);
    curl_easy_cleanup(job.curl);
    curl_slist_free_all(headers);
    job.curl = nullptr;
}

/// A saved answer counts once its bytes are on the disk.
void syncAndClose(Job& job)
{
    if (job.fd >= 0 && job.error == Http::Error::None && ::fsync(job.fd) != 0)
        setFileError(job);
    if (job.fd >= 0 && ::close(job.fd) != 0 && job.error == Http::Error::None)
        setFileError(job);
    job.fd = -1;
}

void FileTransfer::run(Job& job)
{
    job.fd = EmptiedFile::open(job.request.saveTo);
    if (job.fd < 0 || ::fchmod(job.fd, 0600) != 0)
        setFileError(job);
    else if (!(job.curl = curl_easy_init()))
        job.error = Http::Error::Network;
    else
        transfer(job);
    syncAndClose(job);
}

/// The worker threads of the transfers still running. The application's end
/// stops and joins them, so that none is left inside the library while the
/// program tears down around it.
struct Workers {
    std::mutex lock;
    struct Worker {
        std::thread thread;
        std::shared_ptr<Job> job;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> running;
    bool quitting = false;

    /// Kept for the life of the process: it is used until the very end.
    static Workers& shared()
    {
        static Workers* workers = new Workers;
        return *workers;
    }

    /// Called as the application object goes (a Qt post routine).
    static void endAll()
    {
        Workers& w = shared();
        std::list<Worker> ending;
        // A worker still running now tells nobody of its end, so its
        // transfer never hears it and goes here; one that has already told
        // goes as it heard it.
        std::vector<FileTransfer*> unheard;
        {
            const std::lock_guard<std::mutex> guard(w.lock);
            w.quitting = true;
            for (Worker& worker : w.running) {
                worker.job->stop = true;
                if (!*worker.done)
                    unheard.push_back(worker.job->owner);
            }
            ending.swap(w.running);
        }
        for (Worker& worker : ending)
            worker.thread.join();
        for (FileTransfer* transfer : unheard)
            delete transfer;
    }
};

void FileTransfer::startWorker(const std::shared_ptr<Job>& job)
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(&Workers::endAll); });
    Workers& w = Workers::shared();
    const std::lock_guard<std::mutex> guard(w.lock);
    // Those that have ended are joined here, so the list stays short.
    for (auto it = w.running.begin(); it != w.running.end();) {
        if (*it->done) {
            it->thread.join();
            it = w.running.erase(it);
        } else {
            ++it;
        }
    }
    if (w.quitting) {
        job->stop = true;
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    w.running.push_back({std::thread([job, done] {
                             run(*job);
                             Workers& workers = Workers::shared();
                             const std::lock_guard<std::mutex> ending(workers.lock);
                             // Once the application is going, nobody is left to hear it.
                             if (!workers.quitting) {
                                 FileTransfer* owner = job->owner;
                                 QMetaObject::invokeMethod(owner, [owner] { owner->ended(); }, Qt::QueuedConnection);
                             }
                             *done = true;
                         }),
                         job, done});
}

} // namespace

namespace NetFile {

bool takes(const Http::Request& request)
{
    return !request.saveTo.isEmpty() && !request.piece && request.method == "GET" && request.body.isEmpty()
        && request.redirects != Http::Redirects::Checked && request.url.isValid() && webScheme(request.url);
}

QObject* send(const Http::Request& request, QObject* context, Http::Done done)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return new FileTransfer(request, context, std::move(done));
}

bool abort(QObject* transfer)
{
    auto* running = dynamic_cast<FileTransfer*>(transfer);
    if (!running)
        return false;
    running->abortSilently();
    return true;
}

} // namespace NetFile
