#pragma once

#include "kit/export.h"

#include "features/downloads/rules/download_plan.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

struct SignInModuleApi;

/// The user's own Instagram sign-in: a web profile of the program alone in
/// the data folder, signed in on Instagram's real page in a window of the
/// web engine (a module opened only for that window). The program never sees
/// the password; the session cookie goes only into the profile and, for one
/// yt-dlp run, into a private cookie file. Main thread only.
class InstagramLogin final : public QObject {
    Q_OBJECT
public:
    static InstagramLogin& shared();
    /// A sign-in on the given engine table instead of the module, which
    /// shared() opens when it is first needed (a stand-in engine in tests).
    explicit InstagramLogin(const SignInModuleApi& engine, QObject* parent = nullptr);

    /// Whether the profile held a valid session at the last refresh.
    bool signedIn() const { return m_signedIn; }
    /// Whether a sign-in may be stored: signed in, or a profile is there.
    bool maySignIn() const;
    /// Empty while the sign-in window can be offered, else in German why
    /// not: the module is not installed (its own package), or the web
    /// engine it needs is missing. Asked without loading the module.
    QString unavailable() const;

    /// Instagram's login page (APP_INSTAGRAM_LOGIN_URL, when it names an
    /// Instagram host, points a test at its own server).
    static QUrl loginPage();

    /// Shows the sign-in window, or raises it.
    void open();
    /// Reads the profile again; `done` afterwards.
    void refresh(std::function<void()> done = {});
    /// Closes the window and removes the profile; `done` once it is gone.
    void signOut(std::function<void()> done = {});
    /// A fresh cookie folder for one yt-dlp run (SignInFiles), or nothing
    /// without a valid session. `done` runs only while `context` lives; a
    /// folder made for a context that is gone is removed at once.
    void cookieFolder(QObject* context, std::function<void(const std::optional<QString>&)> done);

signals:
    void changed();

private:
    InstagramLogin() = default;
    const SignInModuleApi* module();
    void cookies(std::function<void(const QList<DownloadPlan::Cookie>&)> done);
    void setSignedIn(bool value);
    void pageFinished(const QUrl& url);

    bool m_signedIn = false;
    QString m_unavailable;
    const SignInModuleApi* m_module = nullptr;
    bool m_windowOpen = false;
    bool m_signingOut = false;
};

QUELLIX_EXPORT_END
