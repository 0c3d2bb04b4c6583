#include "features/downloads/instagram_login.h"

#include "core/module_library.h"
#include "core/toasts.h"
#include "features/downloads/service/sign_in_files.h"
#include "features/downloads/sign_in_module_api.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcSignIn, "ch.tarnwick.quellix.downloads.signin")

/// The longest sign-out waits for the web engine to close the profile's files.
constexpr qint64 releaseCeilingMs = 10'000;

QString key(const DownloadPlan::Cookie& c)
{
    return c.domain + QLatin1Char('\t') + c.path + QLatin1Char('\t') + c.name;
}

} // namespace

InstagramLogin& InstagramLogin::shared()
{
    static auto* instance = new InstagramLogin;
    return *instance;
}

InstagramLogin::InstagramLogin(const SignInModuleApi& engine, QObject* parent) : QObject(parent), m_module(&engine) {}

bool InstagramLogin::maySignIn() const
{
    return m_signedIn || m_windowOpen || QFileInfo::exists(SignInFiles::profileFolder());
}

QUrl InstagramLogin::loginPage()
{
    const QUrl seam(qEnvironmentVariable("APP_INSTAGRAM_LOGIN_URL"));
    if (seam.isValid() && DownloadPlan::isInstagram(seam)
        && (seam.scheme() == QLatin1String("http") || seam.scheme() == QLatin1String("https")))
        return seam;
    return QUrl(QStringLiteral("https://www.instagram.com/accounts/login/"));
}

namespace {

constexpr char moduleFile[] = "libquellix_signin.so";

} // namespace

QString InstagramLogin::unavailable() const
{
    if (m_module || !m_unavailable.isEmpty())
        return m_unavailable;
    if (!ModuleLibrary::installed(moduleFile))
        return QStringLiteral("Die Anmeldung bei Instagram ist nicht verfügbar: ihr Modul mit Qt WebEngine ist nicht "
                              "installiert. Es liegt als Paket «quellix-signin_….deb» neben dem Quellix-Paket "
                              "(«sudo apt install ./quellix-signin_….deb»); ein selbst gebautes Quellix bringt es mit, "
                              "wenn beim Bauen Qt WebEngine (qt6-webengine-dev) installiert ist.");
    return {};
}

const SignInModuleApi* InstagramLogin::module()
{
    if (m_module || !unavailable().isEmpty())
        return m_module;
    m_module = ModuleLibrary::open<SignInModuleApi>(moduleFile, signInModuleEntry, signInModuleVersion, nullptr);
    if (!m_module) {
        m_unavailable = QStringLiteral("Die Anmeldung bei Instagram ist nicht verfügbar: sie braucht Qt WebEngine. "
                                       "Im Terminal «sudo apt install libqt6webenginewidgets6»");
        emit changed();
    }
    return m_module;
}

void InstagramLogin::setSignedIn(bool value)
{
    if (m_signedIn == value)
        return;
    m_signedIn = value;
    emit changed();
}

void InstagramLogin::open()
{
    const SignInModuleApi* api = module();
    if (!api)
        return;
    m_windowOpen = true;
    SignInEvents events;
    events.finished = [this](const QUrl& url) { pageFinished(url); };
    events.closed = [this] {
        m_windowOpen = false;
        refresh();
    };
    api->open(SignInFiles::profileFolder(), loginPage(), std::move(events));
}

void InstagramLogin::pageFinished(const QUrl& url)
{
    refresh([this, url] {
        if (!m_signedIn || !m_windowOpen)
            return;
        // Still on the login or a challenge page: the user is not done.
        const QString path = url.path();
        if (path.startsWith(QLatin1String("/accounts/")) || path.startsWith(QLatin1String("/challenge")))
            return;
        if (m_module)
            m_module->close();
        Toasts::show(Toast(QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("Bei Instagram angemeldet")),
                     4);
    });
}

void InstagramLogin::cookies(std::function<void(const QList<DownloadPlan::Cookie>&)> done)
{
    const QString folder = SignInFiles::profileFolder();
    // The database is read off the main thread; what the open profile
    // changed since (not yet saved by the engine) is laid over it after.
    QThreadPool::globalInstance()->start([this, folder, done = std::move(done)] {
        auto stored = SignInFiles::storedCookies(folder);
        QMetaObject::invokeMethod(
            this,
            [this, stored = std::move(stored), done] {
                QList<DownloadPlan::Cookie> merged = stored;
                if (m_module && !m_signingOut) {
                    for (const SignInChange& change : m_module->changes()) {
                        const QString k = key(change.cookie);
                        merged.removeIf([&k](const DownloadPlan::Cookie& c) { return key(c) == k; });
                        if (!change.removed)
                            merged << change.cookie;
                    }
                }
                if (m_signingOut)
                    merged.clear();
                done(merged);
            },
            Qt::QueuedConnection);
    });
}

void InstagramLogin::refresh(std::function<void()> done)
{
    cookies([this, done = std::move(done)](const QList<DownloadPlan::Cookie>& list) {
        setSignedIn(DownloadPlan::hasSession(list, QDateTime::currentDateTimeUtc()));
        if (done)
            done();
    });
}

void InstagramLogin::signOut(std::function<void()> done)
{
    m_signingOut = true;
    m_windowOpen = false;
    setSignedIn(false);
    const auto finish = [this, done = std::move(done)] {
        const QString folder = SignInFiles::profileFolder();
        QThreadPool::globalInstance()->start([this, folder, done] {
            const bool gone = SignInFiles::removeProfile(folder);
            QMetaObject::invokeMethod(
                this,
                [this, gone, done] {
                    if (!gone)
                        qCWarning(lcSignIn) << "the sign-in profile could not be removed";
                    m_signingOut = false;
                    refresh(done);
                },
                Qt::QueuedConnection);
        });
    };
    if (!m_module) {
        finish();
        return;
    }
    m_module->release([this, finish] {
        // The engine closes the profile's files on its own threads after the
        // profile is gone; one still open would be written back into a
        // removed folder. A stuck engine must not keep the session on disk.
        const QString folder = SignInFiles::profileFolder();
        auto* poll = new QTimer(this);
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        connect(poll, &QTimer::timeout, this, [poll, since, folder, finish] {
            const bool held = SignInFiles::heldOpen(folder);
            if (held && since->elapsed() < releaseCeilingMs)
                return;
            if (held)
                qCWarning(lcSignIn) << "the web engine still holds files of the sign-in profile";
            poll->deleteLater();
            poll->stop();
            finish();
        });
        poll->start(50);
    });
}

void InstagramLogin::cookieFolder(QObject* context, std::function<void(const std::optional<QString>&)> done)
{
    QPointer<QObject> guard(context);
    cookies([this, guard, done = std::move(done)](const QList<DownloadPlan::Cookie>& list) {
        if (!DownloadPlan::hasSession(list, QDateTime::currentDateTimeUtc())) {
            setSignedIn(false);
            if (guard)
                done(std::nullopt);
            return;
        }
        setSignedIn(true);
        // Small and private: written here, removed by the run that owns it.
        const auto folder = SignInFiles::writeCookieFolder(list);
        if (!guard) {
            if (folder)
                SignInFiles::removeCookieFolder(*folder);
            return;
        }
        done(folder);
    });
}
