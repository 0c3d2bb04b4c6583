#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <sys/types.h>

QUELLIX_EXPORT_BEGIN

/// Runs one outside program and hands its standard output over line by line
/// while it runs, then its exit status with the collected standard error.
/// The child leads its own process group; terminate() ends the group (so
/// the program's own children end too): SIGTERM, then SIGKILL.
/// Both callbacks come from the reading thread, never the main thread; every
/// line is delivered before the exit. The object stays alive until its exit
/// has been delivered, even when the caller drops it.
class LineProcess final : public std::enable_shared_from_this<LineProcess> {
public:
    using OnLine = std::function<void(const QString& line)>;
    using OnExit = std::function<void(int status, const QString& errors)>;

    /// `environment` is the child's whole environment ("NAME=value").
    static std::shared_ptr<LineProcess> create(QString path, QStringList arguments, QStringList environment);
    ~LineProcess();

    /// Starts the program once. False (and no callback ever) when it could
    /// not be started; `why` then holds the system's reason.
    bool run(OnLine onLine, OnExit onExit, QString* why = nullptr);
    bool isRunning() const { return m_running.load(); }
    /// Asks the whole group to end; after a grace of two seconds it is killed.
    void terminate();

    /// A line longer than this is dropped whole.
    static constexpr qsizetype maxLine = 64 * 1024;

    /// The lines found in the bytes so far (trimmed, blank ones dropped); the
    /// unfinished rest stays in `buffer`. Any thread.
    static QStringList take(QByteArray& buffer, const QByteArray& bytes, bool* overlong);
    /// Standard error kept while running: beyond 64,000 bytes the last 32,000.
    static void keepErrors(QByteArray& errors, const QByteArray& bytes);

private:
    LineProcess(QString path, QStringList arguments, QStringList environment);
    void pump(std::shared_ptr<LineProcess> self);

    QString m_path;
    QStringList m_arguments;
    QStringList m_environment;
    OnLine m_onLine;
    OnExit m_onExit;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_terminate{false};
};

QUELLIX_EXPORT_END
