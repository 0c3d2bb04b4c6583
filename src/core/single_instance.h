#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

/// One running copy per user. The lock is an flock on a file in
/// $XDG_RUNTIME_DIR, so two copies started together can never both win; the
/// holder listens on a local socket beside it and is asked to come forward by
/// a copy that gives up. Main thread only.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock when free; true when this copy now holds it.
    bool tryAcquire();
    bool holds() const { return m_fd >= 0; }
    /// True while another process holds the lock.
    bool otherCopyIsRunning();
    /// Asks the holder to come forward; false when nobody answered.
    bool activateOther(int timeoutMs = 500);
    /// The folder of the lock and the activation socket.
    static QString runtimeDirectory();

Q_SIGNALS:
    /// Another copy asked this one to come forward.
    void activationRequested();

private:
    void listen();
    int m_fd = -1;
    std::unique_ptr<QLocalServer> m_server;
};
