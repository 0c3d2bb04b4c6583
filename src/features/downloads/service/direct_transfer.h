#pragma once

#include "kit/export.h"

#include "core/http.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Loads one file from a link into a folder under a free name: the body
/// streams into a hidden temporary in that folder, which is then renamed to
/// its name without ever replacing a file. http(s) through the network
/// facade (no cookies, no cache, no https→http redirect); file links (the
/// self test) are copied. Main thread; the callbacks come on it too. The
/// transfer deletes itself once it has ended or was cancelled.
class DirectTransfer final : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind { file, failed, notMedia };
        Kind kind = Kind::failed;
        /// The saved file, or the German reason.
        QString text;
        /// `file`: why its folder could not be synced (it may not be safely
        /// stored); empty when it was.
        QString unsynced;
    };
    using Progress = std::function<void(qint64 written, qint64 expected)>;
    using Finished = std::function<void(const Outcome&)>;

    /// No progress waits longer than this between two pieces of the body.
    static constexpr int timeoutMs = 30000;

    DirectTransfer(QUrl url, QString folder, Progress progress, Finished finished, QObject* parent = nullptr);
    ~DirectTransfer() override;

    /// Starts once; `finished` follows exactly once unless cancelled first.
    void start();
    /// Stops the transfer: no outcome follows and no file is left.
    void cancel();

    /// "Speichern im Ordner «name» ging nicht".
    static QString folderFailure(const QString& folder);
    /// What follows folderFailure() when the finished file could not be
    /// moved: ". Die geladene Datei liegt noch unter «<file>»" (it is the
    /// only copy and stays).
    static QString stillAt(const QString& file);

private:
    void done(const Http::Reply& reply);
    void deliver(const QString& temp, const std::optional<QString>& mime, const std::optional<QString>& suggested,
                 const QUrl& finalUrl);
    void end(const Outcome& outcome);
    void startFile();

    QUrl m_url;
    QString m_folder;
    Progress m_progress;
    Finished m_finished;
    Http::Call m_call;
    QString m_temp;
    QElapsedTimer m_lastReport;
    bool m_ended = false;
};

QUELLIX_EXPORT_END
