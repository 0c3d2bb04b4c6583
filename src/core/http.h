#pragma once

#include "kit/export.h"

// HTTP for every feature that talks to a server (weather, lyrics, covers,
// Notion, updates, downloads, a local model). The transfer itself lives in
// the module libquellix_net, opened on the first request: an ordinary start of
// the program never maps the network library.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

QUELLIX_EXPORT_BEGIN

namespace Http {

using Header = std::pair<QByteArray, QByteArray>;

enum class Redirects {
    None,       ///< a 3xx answer is the reply
    SameOrigin, ///< followed while scheme, host and port stay the same
    Safe,       ///< followed anywhere except from https to http
    Checked,    ///< like Safe, and `allowRedirect` is asked for every hop
};

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<Header> headers;
    QByteArray body;
    /// The call ends with Error::Timeout when no byte arrives for this long.
    int timeoutMs = 30000;
    /// A body longer than this ends the call with Error::TooLarge.
    qint64 maxBytes = 16 * 1024 * 1024;
    Redirects redirects = Redirects::Safe;
    int maxRedirects = 5;
    std::function<bool(const QUrl& to)> allowRedirect;
    /// When set, the body goes into this file (created 0600 or truncated)
    /// instead of Reply::body; on any error the file is removed again.
    QString saveTo;
    /// Bytes received so far and the announced length (-1 when unknown).
    std::function<void(qint64 received, qint64 total)> progress;
    /// Each piece of the body as it arrives (a streamed answer). The pieces
    /// are kept in Reply::body as well unless saveTo is set.
    std::function<void(const QByteArray& piece)> piece;
};

enum class Error {
    None,
    Unavailable, ///< the network module could not be opened
    Offline,     ///< no network, or the host's name is not known
    Refused,     ///< the server took no connection
    Network,     ///< broken off, reset, TLS
    Timeout,
    TooLarge,
    Redirect, ///< a redirect the request's policy does not allow
    File,     ///< saveTo could not be written
    Aborted,
};

struct Reply {
    int status = 0; ///< the HTTP status, 0 when no answer arrived
    QByteArray body;
    QList<Header> headers;
    QUrl finalUrl;
    Error error = Error::None;
    /// The transport's own words, for the log; never shown as it is.
    QString detail;

    bool ok() const { return error == Error::None; }
    bool success() const { return ok() && status >= 200 && status < 300; }
    QByteArray header(const QByteArray& name) const
    {
        for (const Header& header : headers)
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        return {};
    }
};

using Done = std::function<void(const Reply&)>;

/// A running request; empty once it has finished.
class Call {
public:
    Call() = default;
    explicit Call(QObject* transfer) : m_transfer(transfer) {}
    bool running() const { return !m_transfer.isNull(); }
    /// Ends the transfer; its `done` is then not called.
    void abort();

private:
    QPointer<QObject> m_transfer;
};

/// Starts the request on the calling thread, which must run an event loop.
/// `done` is called once on that thread, unless `context` is destroyed or
/// the call is aborted first. Without the network module `done` receives
/// Error::Unavailable (from the event loop, never from inside send).
Call send(Request request, QObject* context, Done done);

/// The same, waiting for the reply in a local event loop. For worker threads
/// and command-line modes only, never the main thread of the window.
Reply sendAndWait(Request request);

/// Whether the network module can be opened; `why` names the cause if not.
bool available(QString* why = nullptr);

/// Runs `then` on the main thread once the network module is open: at once
/// when it is, else after it was opened on a worker thread (it maps the
/// network libraries, tens of milliseconds), unless `context` is gone by
/// then. For a window that would otherwise wait for the first send().
void whenOpen(QObject* context, std::function<void()> then);

} // namespace Http

QUELLIX_EXPORT_END
