#pragma once

// A small HTTP server on 127.0.0.1 for tests: answers each path with a
// fixed status, headers and body, in pieces if asked, or stalls, or resets
// the connection. Keeps every request it received, body included.

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        enum class Kind { answer, stall, reset } kind = Kind::answer;
        int delayMs = 0;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        /// When set, the body is sent as these pieces, `pieceGapMs` apart,
        /// without a length (the connection's end closes it).
        QList<QByteArray> pieces;
        int pieceGapMs = 20;
    };
    struct Received {
        QByteArray method;
        QUrl target;
        QByteArray head; ///< request line and headers
        QByteArray body;
        QByteArray header(const QByteArray& name) const
        {
            for (const QByteArray& line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };
    /// Decides the answer from the whole request address, when set.
    std::function<Answer(const QUrl&)> handler;

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QUrl url(const QString& path) const { return base().resolved(QUrl(path)); }
    /// The answer for a path (without the query).
    void set(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    /// The request lines and headers received, one request each.
    QList<QByteArray> requests;
    /// The same requests, taken apart.
    QList<Received> received;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Received request;
        request.head = buffer.left(end);
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        const QList<QByteArray> first = request.head.left(request.head.indexOf("\r\n")).split(' ');
        request.method = first.value(0);
        request.target = QUrl(QString::fromLatin1(first.value(1)));
        buffer.clear();
        requests << request.head;
        received << request;
        const Answer answer = handler ? handler(request.target)
                                      : m_answers.value(request.target.path(), Answer{404, QByteArrayLiteral("{}")});
        if (answer.kind == Answer::Kind::stall)
            return;
        if (answer.kind == Answer::Kind::reset) {
            socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + answer.contentType + "\r\n";
        for (const auto& header : answer.headers)
            head += header.first + ": " + header.second + "\r\n";
        if (answer.pieces.isEmpty())
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!answer.pieces.isEmpty()) {
            QTimer::singleShot(answer.delayMs, socket, [socket, head] { socket->write(head); });
            int at = answer.delayMs;
            for (const QByteArray& piece : answer.pieces) {
                at += answer.pieceGapMs;
                QTimer::singleShot(at, socket, [socket, piece] { socket->write(piece); });
            }
            QTimer::singleShot(at + answer.pieceGapMs, socket, [socket] { socket->disconnectFromHost(); });
            return;
        }
        const QByteArray data = head + answer.body;
        QTimer::singleShot(answer.delayMs, socket, [socket, data] {
            socket->write(data);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
