// The Instagram sign-in window on Qt WebEngine. A module of its own, opened
// when the user signs in or out, so that no ordinary start of the program
// maps the web engine.

#include "features/downloads/sign_in_module_api.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QNetworkCookie>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

// Qt's own setter of the shared OpenGL context (exported by Qt GUI, not in
// its public headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

/// Once per process, before the engine starts: what a program linking the
/// engine gets before its application object exists. The program itself
/// does not make a shared OpenGL context at start, which would load OpenGL
/// for every start; the engine needs one to hand its pictures over.
void prepareEngine()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    // Chromium refuses to start as root with its sandbox on; a process that
    // already runs as root gains nothing from it, so only then is it off.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext;
        if (context->create())
            qt_gl_set_global_share_context(context);
        else
            delete context;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

class SignInWindow final : public QWidget {
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (onClose)
            onClose();
    }
};

struct State {
    QWebEngineProfile* profile = nullptr;
    QString folder;
    QList<SignInChange> changes;
    QPointer<SignInWindow> window;
    SignInEvents events;
};

State& state()
{
    static State s;
    return s;
}

DownloadPlan::Cookie toCookie(const QNetworkCookie& c)
{
    DownloadPlan::Cookie out;
    out.domain = c.domain();
    out.path = c.path();
    out.secure = c.isSecure();
    if (!c.isSessionCookie() && c.expirationDate().isValid())
        out.expires = c.expirationDate().toUTC();
    out.name = QString::fromUtf8(c.name());
    out.value = QString::fromUtf8(c.value());
    return out;
}

QWebEngineProfile* profileFor(const QString& folder)
{
    State& s = state();
    if (s.profile && s.folder == folder)
        return s.profile;
    prepareEngine();
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    auto* profile = new QWebEngineProfile(QStringLiteral("instagram"));
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    QWebEngineCookieStore* store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store, [](const QNetworkCookie& c) {
        if (DownloadPlan::isInstagramCookieDomain(c.domain()))
            state().changes << SignInChange{toCookie(c), false};
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store, [](const QNetworkCookie& c) {
        if (DownloadPlan::isInstagramCookieDomain(c.domain()))
            state().changes << SignInChange{toCookie(c), true};
    });
    s.profile = profile;
    s.folder = folder;
    s.changes.clear();
    return profile;
}

void raise(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void open(const QString& profileFolder, const QUrl& page, SignInEvents events)
{
    State& s = state();
    s.events = std::move(events);
    if (s.window && s.folder == profileFolder) {
        raise(s.window);
        return;
    }
    if (s.window)
        delete s.window.data();
    QWebEngineProfile* profile = profileFor(profileFolder);
    auto* window = new SignInWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("instagramSignIn"));
    window->setWindowTitle(QStringLiteral("Bei Instagram anmelden"));
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QWebEngineView(window);
    view->setPage(new QWebEnginePage(profile, view));
    layout->addWidget(view);
    window->resize(440, 640);
    QObject::connect(view, &QWebEngineView::loadFinished, window, [view](bool ok) {
        // A page that failed to load changes nothing.
        if (ok && state().events.finished)
            state().events.finished(view->url());
    });
    window->onClose = [] {
        if (const auto closed = state().events.closed)
            QTimer::singleShot(0, closed);
    };
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    s.window = window;
    view->load(page);
    raise(window);
}

void closeWindow()
{
    if (SignInWindow* window = state().window)
        window->close();
}

QList<SignInChange> changes()
{
    return state().changes;
}

void release(std::function<void()> done)
{
    State& s = state();
    if (s.window) {
        s.window->onClose = nullptr;
        delete s.window.data();
    }
    QWebEngineProfile* profile = std::exchange(s.profile, nullptr);
    s.changes.clear();
    s.folder.clear();
    if (!profile) {
        QTimer::singleShot(0, done);
        return;
    }
    // No cookie deletion and no cache clear first: both lie in the profile's
    // folder, which the caller removes once the engine has closed its files,
    // and either one still running when the profile is deleted calls back
    // into the half-destroyed profile (a cache clear did so, reading its
    // freed cache path).
    delete profile;
    QTimer::singleShot(0, done);
}

const SignInModuleApi api{signInModuleVersion, open, closeWindow, changes, release};

} // namespace

extern "C" QUELLIX_EXPORT const SignInModuleApi* quellix_sign_in_module()
{
    return &api;
}
