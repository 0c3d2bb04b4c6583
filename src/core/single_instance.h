#pragma once

#include "core/line_intake.h"
#include "kit/export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

QUELLIX_EXPORT_BEGIN

class QSocketNotifier;
class QTimer;

/// One running copy per user. The lock is an flock on a file in the runtime
/// folder, so two copies started together can never both win; the holder
/// listens on a Unix socket beside it and is asked to come forward by a copy
/// that gives up. Copies started with different runtime folders still share
/// their data folder: a socket there that a running copy serves counts as
/// that copy running. The activation socket reads at most `mostReading`
/// connections at once, each for `readTimeout` at most, under the rules of
/// LineIntake, so clients that connect and say nothing, or write slowly,
/// cost the program neither its descriptors nor its time, nor a real
/// client its turn. Main thread only.
class SingleInstance final : public QObject, private LineIntake::Receiver {
    Q_OBJECT
public:
    /// `servedSockets`: sockets a running copy serves in folders every copy
    /// shares (the agent socket in the data folder).
    explicit SingleInstance(QStringList servedSockets = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock when it is free and no served socket answers; true when
    /// this copy now holds it and may run. A lock claimed early by this
    /// process is taken over without asking again.
    bool tryAcquire();
    /// Takes the lock before the application object exists, so that the
    /// program may serve its sockets before anything else is set up; the
    /// first tryAcquire() of the process takes it over. Same rules as
    /// tryAcquire(); true when this process now holds it.
    static bool claimEarly(const QStringList& servedSockets);
    bool holds() const { return m_fd >= 0; }
    /// The start of a quit: the activation socket goes at once, so a copy
    /// started now finds the lock held by nobody who listens (a copy on its
    /// way out) and waits for it rather than handing its start over to it;
    /// the lock stays with this process, whatever becomes of this object,
    /// until releaseHeld() once the last settings are written, and at the
    /// latest as the process ends. Nothing when this object holds no lock.
    void holdUntilExit();
    /// Lets go of the lock held by holdUntilExit(): the quitting copy has
    /// written its settings, and what it still finishes (a picture being
    /// saved) no longer keeps a new copy from starting. Main thread.
    static void releaseHeld();
    /// True while another process holds the lock or serves one of the sockets.
    bool otherCopyIsRunning();
    /// True while another process holds the lock of this runtime folder
    /// (not only serves a socket of the shared data folder).
    bool lockHeldElsewhere();
    /// What came of handing a line to the holder.
    enum class Handed {
        /// The holder's socket took it.
        taken,
        /// Nothing listens: no copy runs, or it has not opened its socket yet.
        nobody,
        /// A copy listens but did not take the connection within the time:
        /// its queue stayed full, or it closed the connection first.
        busy,
        /// An action name that is not one plain word; nothing was sent.
        refused,
        /// The holder took the action and answered that it does nothing
        /// (a switched-off function); its German reason comes with it.
        declined,
    };
    /// The holder's answer to an action, filled in by the receiver of
    /// actionRequested while the signal runs: empty when the action runs,
    /// else why it does nothing.
    struct ActionVerdict {
        QString declined;
    };
    /// How long a second start or `--action` waits for the holder to take
    /// its line: as long as a hook waits, so a busy computer (or a holder
    /// with many connections to read) is not taken for a hung one.
    static constexpr int handOverMs = 2000;
    /// Asks the holder to come forward.
    Handed activateOther(int timeoutMs = handOverMs);
    /// Asks the holder to run one action by its name ("toggleIsland"). The
    /// holder checks the name. With `why`, waits as long for the holder's
    /// verdict: declined with the reason there when it does nothing. A
    /// holder that says nothing in time (or an older one) counts as taken.
    static Handed sendAction(const QString& name, int timeoutMs = handOverMs, QString* why = nullptr);
    /// The longest action name the channel carries.
    static constexpr int maxActionName = 48;
    /// The longest verdict line, in bytes.
    static constexpr int verdictLimit = 512;
    /// Activation connections read at once, and how long each may take.
    static constexpr int mostReading = 128;
    static constexpr double readTimeout = 2.0;
    /// The rules the activation socket's connections are read under.
    static LineIntake::Limits intakeLimits();

    /// The folder of the lock and the activation socket: $XDG_RUNTIME_DIR,
    /// else "quellix-<uid>" in the temporary folder, else a folder in the
    /// user's cache folder. A candidate counts only when it is a real folder
    /// (no link) owned by this user; the fallbacks are created 0700 and one
    /// that others may enter is narrowed to 0700. Empty when none qualifies.
    static QString runtimeDirectory();
    /// Whether `path` may hold the lock: a folder of this user, no link. With
    /// `create` it is our own: made 0700 when missing, narrowed to 0700.
    static bool isPrivateFolder(const QString& path, bool create);

Q_SIGNALS:
    /// Another copy asked this one to come forward.
    void activationRequested();
    /// Another process of this user asked for an action (`quellix --action`).
    /// Connected directly: a receiver that does nothing says why in the
    /// verdict, which the caller is told once the signal has run.
    void actionRequested(const QString& name, SingleInstance::ActionVerdict* verdict);

private:
    static Handed sendLine(const char* line, int timeoutMs, QString* why = nullptr);
    static int takeLock(const QStringList& served);
    static bool anotherServes(const QStringList& served);
    void listen();
    void accept();
    void read(int fd);
    /// Watches what the intake reads now and the listener as far as it
    /// accepts, and sets the timer to what falls due next.
    void rearm();
    void lineRead(int fd, QByteArray line) override;
    void dropping(int fd) override;
    void forget(int fd);
    /// `replyTo`: the action caller's connection, answered and closed here;
    /// -1 for none.
    void handle(const QByteArray& line, int replyTo);
    QStringList m_served;
    int m_fd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<LineIntake> m_intake;
    QHash<int, QSocketNotifier*> m_readers;
    QTimer* m_due = nullptr;
};

QUELLIX_EXPORT_END
