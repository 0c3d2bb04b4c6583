#pragma once

#include "kit/export.h"

#include "core/http.h"
#include "features/appupdate/rules/app_update_plan.h"
#include "features/appupdate/service/app_install.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;

/// The self-updater: asks the release feed (the setting "app.updateFeed")
/// and the local releases folder (APP_RELEASES) for a newer release,
/// offers it, and after the user's consent downloads it, checks its minisign
/// signature against the key in "app.updateKey", swaps the program's folder
/// with the new one (the old one stays beside it until the new copy runs)
/// and restarts. Checks on its own, installs only when asked. Main thread.
class AppUpdater final : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { idle, checking, upToDate, available, downloading, failed };
        Kind kind = Kind::idle;
        /// The version's display text for available, the message for failed.
        QString payload;
        friend bool operator==(const Status&, const Status&) = default;
    };

    /// What the updater uses of the world; the program's own by default.
    struct Environment {
        Prefs* prefs = nullptr;
        /// Sends a request; Http::send unless a test puts a server of its own in.
        std::function<Http::Call(Http::Request, QObject* context, Http::Done)> send;
        AppInstall install;
        std::function<QDateTime()> now;
        /// Asks the user; true for the first button ("Aktualisieren").
        std::function<bool(const QString& message, const QString& details)> confirm;
        /// Starts the new copy and ends this one.
        std::function<void(const QString& executable)> relaunch;
        /// A download that receives nothing for this long is given up.
        int stallMs = 30'000;
    };

    static AppUpdater& shared();
    explicit AppUpdater(Environment environment, QObject* parent = nullptr);
    ~AppUpdater() override;

    Status status() const { return m_status; }
    std::optional<QString> foundVersion() const { return m_foundVersion; }
    QUrl notesURL() const { return m_notesURL; }
    QUrl zipURL() const { return m_zipURL; }
    const AppInstall& appInstall() const { return m_env.install; }
    /// The offered version while one is available, else empty.
    QString availableVersion() const;

    /// Starts a check unless a gate says no (APP_SNAPSHOT or APP_SNAP set,
    /// the data folder overridden, an automatic check within 20 h, a check
    /// running). Returns at once.
    void check(bool automatic);
    /// Asks, then installs the available update. Returns after the answer.
    void install();
    /// Moves the old copies a finished update left to the trash: called once
    /// the new copy runs.
    void finishUpdate();

Q_SIGNALS:
    void statusChanged();
    void foundVersionChanged();
    void notesURLChanged();

private:
    void setStatus(Status status);
    void runCheck(bool automatic);
    void askLocal(bool automatic, const std::optional<AppVersion>& running);
    void offer(const QString& version, const QUrl& zip, const QUrl& signature, const QUrl& notes);
    void endCheck();
    void fail(const QString& message, const QString& work);
    void download(const QUrl& url, const QString& path, qint64 limit, std::function<void(const QString&)> done);
    void unpackAndSwap(const QString& work, const QString& zip, const QString& signature);

    Environment m_env;
    Status m_status;
    std::optional<QString> m_foundVersion;
    QUrl m_notesURL;
    QUrl m_zipURL;
    QUrl m_signatureURL;
    bool m_checking = false;
};

QUELLIX_EXPORT_END
