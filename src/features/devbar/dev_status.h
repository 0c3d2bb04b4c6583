#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

/// The project folder's branch and the local development servers.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class DevStatus final : public QObject {
    Q_OBJECT
public:
    static DevStatus& shared()
    {
        static auto* instance = new DevStatus;
        return *instance;
    }

    struct Server {
        qint32 pid = 0;
        QString command;
        int port = 0;
    };
    void start() {}
    void stop() {}
    std::optional<QString> project() const { return {}; }
    std::optional<QString> branch() const { return {}; }
    QList<Server> servers() const { return {}; }
    /// Opens http://localhost:<port> in the browser.
    void open(const Server& server) { Q_UNUSED(server) }

private:
    DevStatus() = default;
};
