#pragma once

// A small HTTP server on 127.0.0.1 for tests: answers each path with a
// fixed status and body, or stalls, or resets the connection.

#include <QHash>
#include <QTimer>

#include <functional>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        enum class Kind { answer, stall, reset } kind = Kind::answer;
        int delayMs = 0;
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
    /// The answer for a path (without the query).
    void set(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    /// The request lines and headers received, one request each.
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        requests << buffer;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const QUrl target(QString::fromLatin1(first.value(1)));
        const Answer answer = handler ? handler(target) : m_answers.value(target.path(), Answer{404, QByteArrayLiteral("{}")});
        if (answer.kind == Answer::Kind::stall)
            return;
        if (answer.kind == Answer::Kind::reset) {
            socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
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
