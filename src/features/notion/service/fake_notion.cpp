#include "features/notion/service/fake_notion.h"

#include <QEventLoop>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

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

/// One client connection: reads requests (header, then Content-Length
/// bytes) and answers each; lives on the server's thread.
class FakeNotionConnection final : public QObject {
public:
    FakeNotionConnection(FakeNotion& fake, QTcpSocket* socket) : m_fake(fake), m_socket(socket)
    {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void read()
    {
        m_buffer += m_socket->readAll();
        if (m_buffer.size() > maxRequestBytes) {
            m_socket->abort();
            return;
        }
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            QHash<QByteArray, QByteArray> headers;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qint64 length = headers.value("content-length").toLongLong();
            if (m_buffer.size() < end + 4 + length)
                return;
            const QByteArray body = m_buffer.mid(end + 4, length);
            m_buffer.remove(0, end + 4 + length);
            const QString method = QString::fromLatin1(first.value(0));
            QString route = QUrl(QString::fromLatin1(first.value(1))).path(QUrl::FullyEncoded);
            route.replace(QStringLiteral("/v1/"), QString());
            if (route.startsWith(QLatin1Char('/')))
                route.remove(0, 1);
            const std::optional<FakeNotion::Answer> answer =
                m_fake.handle(method, route, headers.value("authorization"), headers.value("notion-version"), body);
            if (!answer)
                continue;
            if (answer->status < 0) {
                m_socket->abort();
                return;
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer->status) + ' ' + reason(answer->status) +
                               "\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(answer->body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + answer->body;
            m_socket->write(reply);
        }
    }

    FakeNotion& m_fake;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
};

FakeNotion::FakeNotion() { setObjectName(QStringLiteral("FakeNotion")); }

FakeNotion::~FakeNotion()
{
    quit();
    wait();
}

bool FakeNotion::listen()
{
    QSemaphore ready;
    m_ready = &ready;
    start();
    ready.acquire();
    m_ready = nullptr;
    QMutexLocker locker(&m_lock);
    return m_listening;
}

void FakeNotion::run()
{
    QTcpServer server;
    const bool ok = server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            new FakeNotionConnection(*this, socket);
    });
    {
        QMutexLocker locker(&m_lock);
        m_listening = ok;
        m_port = server.serverPort();
    }
    m_ready->release();
    if (ok)
        exec();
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
