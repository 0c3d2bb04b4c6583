#pragma once

#include "kit/export.h"

#include "platform/clipboard_access.h"
#include "platform/clipboard_watch.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

#include <sys/types.h>

QUELLIX_EXPORT_BEGIN

class QSocketNotifier;

/// The desktop's own clipboard tools (wl-clipboard) for a Wayland compositor
/// that offers clipboard programs its data-control protocol (wlroots
/// compositors such as sway, and KWin): they read, write and watch the
/// clipboard with no window and no keyboard of ours.
namespace WlClipboard {

struct Tools {
    QString copy;  ///< wl-copy
    QString paste; ///< wl-paste
};

/// The compositor is one that offers data-control to its programs: the
/// window manager of its XWayland says wlroots, or the desktop is KDE's.
bool compositorOffersDataControl();
/// The tools, where this session is such a compositor's and both are
/// installed; nothing otherwise.
std::optional<Tools> tools();
/// The German sentence for such a compositor without the tools.
QString missingText();

/// What one run of wl-paste gave: its exit status (Run::Result's counting:
/// -1 not started, -2 out of time) and its output as it came.
struct Pasted {
    int status = -1;
    QByteArray bytes;
    bool truncated = false;
};
/// wl-paste with `arguments`, at most `cap` bytes kept, within `limitMs`.
/// Blocks: worker threads only.
Pasted paste(const Tools& tools, const QStringList& arguments, qint64 cap, int limitMs);

} // namespace WlClipboard

/// Writes through wl-copy, which serves the copy for as long as the
/// clipboard keeps it (in the foreground: we know when it is replaced); a
/// write counts only once wl-paste reads the same bytes back from the
/// compositor. Reads ask wl-paste for text alone. Every child runs off the
/// main thread or is watched by a socket notifier; answers are queued back.
class WlClipboardAccess final : public ClipboardAccess {
    Q_OBJECT
public:
    explicit WlClipboardAccess(WlClipboard::Tools tools);
    ~WlClipboardAccess() override;

    void write(QMimeData* data, QObject* context, Written done) override;
    void readText(QObject* context, Reader done) override;
    void peekText(QObject* context, Reader done) override { readText(context, std::move(done)); }
    void clear() override;
    bool atOnce() const override { return false; }
    bool confirmsWrites() const override { return true; }

    /// The clipboard holds our copy of these bytes in this type (being made,
    /// or still served: not once another program copied).
    bool serves(const QString& type, const QByteArray& bytes) const;

    /// How long a copy may take to be read back, and one read.
    static constexpr int confirmLimitMs = 3000;
    static constexpr int readLimitMs = 2000;

private:
    struct Job {
        std::unique_ptr<QMimeData> data;
        QPointer<QObject> context;
        bool bound = false;
        Written done;
    };
    struct Server {
        pid_t pid = -1;
        int out = -1;
        QString type;
        QByteArray bytes;
        QSocketNotifier* notifier = nullptr;
    };
    void next();
    void served(const std::shared_ptr<Server>& server);
    void ended(Server* server);

    WlClipboard::Tools m_tools;
    std::deque<Job> m_jobs;
    bool m_writing = false;
    std::deque<std::shared_ptr<Server>> m_servers;
    /// The copy being made (its type and bytes), from the moment wl-copy
    /// offers it until it is confirmed or given up: the watch hears of it
    /// before the write's answer comes.
    struct Offer {
        QString type;
        QByteArray bytes;
    };
    std::shared_ptr<QMutex> m_offerLock = std::make_shared<QMutex>();
    std::shared_ptr<std::optional<Offer>> m_offering = std::make_shared<std::optional<Offer>>();
};

/// The clipboard history's watch through `wl-paste --watch wc -c`: a
/// long-running child that prints a line at each new selection; each change is then read
/// (its formats, and the one the history records) on a worker thread. Our
/// own copies are known by what our wl-copy still serves.
class WlClipboardWatch final : public ClipboardWatch {
    Q_OBJECT
public:
    WlClipboardWatch(WlClipboard::Tools tools, WlClipboardAccess& access);
    ~WlClipboardWatch() override;

    bool available() const override { return m_available; }
    QString notice() const override { return m_notice; }
    void start() override;
    void stop() override;
    bool hasContent() const override { return m_hasContent.load(); }
    void write(QMimeData* data, ClipboardAccess::Written done) override;
    void clear() override;

    static constexpr int answerMs = 1000;
    /// The sentence when the compositor refused to be watched.
    static QString refusedText();

private:
    void watchNow();
    void lines();
    void readNow();

    WlClipboard::Tools m_tools;
    WlClipboardAccess& m_access;
    bool m_available = true;
    QString m_notice;
    pid_t m_pid = -1;
    int m_out = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
    bool m_first = false;
    bool m_probing = false;
    bool m_reading = false;
    bool m_again = false;
    std::atomic<bool> m_hasContent{false};
};

QUELLIX_EXPORT_END
