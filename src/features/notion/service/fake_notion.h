#pragma once

#include "kit/export.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A stand-in for the Notion API: a real HTTP/1.1 server on 127.0.0.1 that
/// answers the routes the service uses from a fixed table (two databases,
/// their properties, page creation), logs each request as one line
/// "METHOD route Authorization Notion-Version body" and answers every other
/// route with {} and 200. Installed by the self test's Notion group and by
/// tests only. Its own thread; every member may be called from any thread.
class FakeNotion final : public QThread {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    FakeNotion();
    ~FakeNotion() override;

    /// Listens on a free port; false when that failed.
    bool listen();
    /// "http://127.0.0.1:<port>", the origin to hand the service.
    QUrl origin() const;

    /// A copy of the log, oldest first.
    QStringList log() const;
    /// The answer of POST databases/tasks-db/query.
    void setQueryJSON(const QByteArray& json);
    /// Replaces the answer of one route ("POST pages").
    void setAnswer(const QString& methodAndRoute, const Answer& answer);
    /// Requests on that route are read and logged but never answered.
    void setSilent(const QString& methodAndRoute, bool silent = true);
    /// Every request ends unanswered with a closed connection.
    void setDropping(bool drop);
    /// The answer the table gives (tests read it too).
    Answer answerFor(const QString& method, const QString& route) const;

protected:
    void run() override;

private:
    /// Reads from one client and answers its complete requests; false
    /// when the connection is to be closed.
    bool serve(int fd, QByteArray& buffer);
    /// Logs the request and gives its answer; nothing to stay silent.
    std::optional<Answer> handle(const QString& method, const QString& route, const QByteArray& authorization,
                                 const QByteArray& version, const QByteArray& body);

    mutable QMutex m_lock;
    QStringList m_log;
    QByteArray m_queryJSON = "{\"results\":[]}";
    QHash<QString, Answer> m_overrides;
    QSet<QString> m_silent;
    bool m_dropping = false;
    quint16 m_port = 0;
    int m_listenFD = -1;
    /// Written to by the destructor to end the thread's poll loop.
    int m_wake[2] = {-1, -1};
};

QUELLIX_EXPORT_END
