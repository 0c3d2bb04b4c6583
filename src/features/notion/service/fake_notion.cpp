#include "features/notion/service/fake_notion.h"

#include "core/unix_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 maxRequestBytes = 16 * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    default:
        return "Status";
    }
}

} // namespace

/// One client connection: collects bytes, takes complete requests (header,
/// then Content-Length bytes) and answers each. False: close it.
bool FakeNotion::serve(int fd, QByteArray& buffer)
{
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n <= 0)
        return false;
    buffer.append(chunk, n);
    if (buffer.size() > maxRequestBytes)
        return false;
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return true;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        QHash<QByteArray, QByteArray> headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qint64 length = headers.value("content-length").toLongLong();
        if (length < 0 || length > maxRequestBytes)
            return false;
        if (buffer.size() < end + 4 + length)
            return true;
        const QByteArray body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        const QString method = QString::fromLatin1(first.value(0));
        QString route = QUrl(QString::fromLatin1(first.value(1))).path(QUrl::FullyEncoded);
        route.replace(QStringLiteral("/v1/"), QString());
        if (route.startsWith(QLatin1Char('/')))
            route.remove(0, 1);
        const std::optional<Answer> answer =
            handle(method, route, headers.value("authorization"), headers.value("notion-version"), body);
        if (!answer)
            continue;
        if (answer->status < 0)
            return false;
        const QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer->status) + ' ' + reason(answer->status) +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(answer->body.size()) + "\r\nConnection: keep-alive\r\n\r\n" +
                                 answer->body;
        if (!UnixSocket::writeAll(fd, reply.constData(), reply.size()))
            return false;
    }
}

FakeNotion::FakeNotion() { setObjectName(QStringLiteral("FakeNotion")); }

FakeNotion::~FakeNotion()
{
    if (m_wake[1] >= 0) {
        const char stop = 's';
        UnixSocket::writeAll(m_wake[1], &stop, 1);
    }
    wait();
    UnixSocket::close(m_listenFD);
    UnixSocket::close(m_wake[0]);
    UnixSocket::close(m_wake[1]);
}

bool FakeNotion::listen()
{
    if (m_listenFD >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        UnixSocket::close(fd);
        return false;
    }
    m_listenFD = fd;
    {
        QMutexLocker locker(&m_lock);
        m_port = ntohs(address.sin_port);
    }
    start();
    return true;
}

void FakeNotion::run()
{
    struct Client {
        int fd;
        QByteArray buffer;
    };
    std::vector<Client> clients;
    // Out of descriptors, the listener stays readable: it rests a moment.
    bool resting = false;
    for (;;) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {resting ? -1 : m_listenFD, POLLIN, 0}};
        for (const Client& client : clients)
            fds.push_back({client.fd, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), resting ? 100 : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        resting = false;
        if (fds[0].revents != 0)
            break;
        // Served before accepting, so that the indices still agree.
        for (std::size_t i = clients.size(); i-- > 0;) {
            if (fds[i + 2].revents == 0)
                continue;
            if (!serve(clients[i].fd, clients[i].buffer)) {
                UnixSocket::close(clients[i].fd);
                clients.erase(clients.begin() + std::ptrdiff_t(i));
            }
        }
        if (fds[1].revents & POLLIN) {
            const UnixSocket::Accepted client = UnixSocket::accept(m_listenFD);
            if (client.fd >= 0)
                clients.push_back({client.fd, {}});
            resting = client.exhausted;
        }
    }
    for (const Client& client : clients)
        UnixSocket::close(client.fd);
}

QUrl FakeNotion::origin() const
{
    QMutexLocker locker(&m_lock);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QStringList FakeNotion::log() const
{
    QMutexLocker locker(&m_lock);
    return m_log;
}

void FakeNotion::setQueryJSON(const QByteArray& json)
{
    QMutexLocker locker(&m_lock);
    m_queryJSON = json;
}

void FakeNotion::setAnswer(const QString& methodAndRoute, const Answer& answer)
{
    QMutexLocker locker(&m_lock);
    m_overrides.insert(methodAndRoute, answer);
}

void FakeNotion::setSilent(const QString& methodAndRoute, bool silent)
{
    QMutexLocker locker(&m_lock);
    if (silent)
        m_silent.insert(methodAndRoute);
    else
        m_silent.remove(methodAndRoute);
}

void FakeNotion::setDropping(bool drop)
{
    QMutexLocker locker(&m_lock);
    m_dropping = drop;
}

FakeNotion::Answer FakeNotion::answerFor(const QString& method, const QString& route) const
{
    QMutexLocker locker(&m_lock);
    const QString key = method + QLatin1Char(' ') + route;
    if (m_overrides.contains(key))
        return m_overrides.value(key);
    static const QHash<QString, QByteArray> table{
        {QStringLiteral("GET users/me"), R"({"object":"user","bot":{"workspace_name":"Tarnwick Test"}})"},
        {QStringLiteral("POST search"),
         R"({"results":[{"object":"database","id":"tasks-db","title":[{"plain_text":"Aufgaben"}]},)"
         R"({"object":"database","id":"events-db","title":[{"plain_text":"Termine"}]}]})"},
        {QStringLiteral("GET databases/tasks-db"),
         R"({"properties":{"Name":{"type":"title"},"Fällig":{"type":"date"},"Erledigt":{"type":"checkbox"}}})"},
        {QStringLiteral("GET databases/events-db"), R"({"properties":{"Titel":{"type":"title"},"Datum":{"type":"date"}}})"},
        {QStringLiteral("POST pages"), R"({"object":"page","id":"page-1"})"},
    };
    if (key == QStringLiteral("POST databases/tasks-db/query"))
        return {200, m_queryJSON};
    return {200, table.value(key, QByteArrayLiteral("{}"))};
}

std::optional<FakeNotion::Answer> FakeNotion::handle(const QString& method, const QString& route,
                                                     const QByteArray& authorization, const QByteArray& version,
                                                     const QByteArray& body)
{
    const QString key = method + QLatin1Char(' ') + route;
    {
        QMutexLocker locker(&m_lock);
        m_log.append(QStringList{method, route, QString::fromUtf8(authorization), QString::fromUtf8(version),
                                 QString::fromUtf8(body)}
                         .join(QLatin1Char(' ')));
        if (m_dropping)
            return Answer{-1, {}};
        if (m_silent.contains(key))
            return std::nullopt;
    }
    return answerFor(method, route);
}
