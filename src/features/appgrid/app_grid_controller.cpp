#include "features/appgrid/app_grid_controller.h"

#include "core/prefs.h"
#include "core/toasts.h"
#include "features/nowplaying/now_playing.h"
#include "features/appgrid/views/app_grid_view.h"
#include "platform/desktop_entries.h"
#include "platform/island_window.h"
#include "ui/motion.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QPropertyAnimation>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <malloc.h>
#include <utility>

namespace {

constexpr int fadeInMs = 180;
constexpr int fadeOutMs = 140;
/// How long after the start the launcher's window is made: the island is on
/// the screen long before.
constexpr int prepareDelayMs = 1500;
const QString appImageSuffix = QStringLiteral(".AppImage");

QString homeApplications() { return QDir::home().filePath(QStringLiteral("Applications")); }

void fade(QWidget* panel, double to, int ms, std::function<void()> done)
{
    if (Motion::reduceMotion()) {
        panel->setWindowOpacity(to);
        if (done)
            done();
        return;
    }
    auto* animation = new QPropertyAnimation(panel, "windowOpacity", panel);
    animation->setDuration(ms);
    animation->setEndValue(to);
    if (done)
        QObject::connect(animation, &QPropertyAnimation::finished, panel, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

AppGridController& AppGridController::shared()
{
    static auto* instance = new AppGridController;
    return *instance;
}

AppGridController::AppGridController() : m_windows(IslandWindowSystem::create()) {}

AppGridController::~AppGridController() = default;

QList<AppEntry> AppGridController::installedApps()
{
    DesktopEntries& entries = DesktopEntries::shared();
    // The folders' monitor keeps the entries current; taking its latest news
    // shows an application installed a moment ago at once.
    entries.reload();
    return installedApps(entries, homeApplications(), QLocale::system().bcp47Name());
}

QList<AppEntry> AppGridController::installedApps(DesktopEntries& entries, const QString& appImageFolder, const QString& locale)
{
    QList<AppEntry> found;
    for (const DesktopEntry& e : entries.all()) {
        if (e.shouldShow && e.launchable && !e.name.isEmpty())
            found << AppEntry{e.id, e.name, e.iconName};
    }
    const QFileInfoList images = QDir(appImageFolder).entryInfoList(QDir::Files | QDir::Executable, QDir::Name);
    for (const QFileInfo& image : images) {
        if (image.fileName().endsWith(appImageSuffix, Qt::CaseInsensitive))
            found << AppEntry{image.absoluteFilePath(), image.fileName().chopped(appImageSuffix.size()), QString()};
    }
    return AppList::sorted(AppList::unique(found), locale);
}

bool AppGridController::launch(const AppEntry& app, QString* error)
{
    if (QFileInfo(app.url).isAbsolute()) {
        // An AppImage runs as a program of its own, by argv.
        const QFileInfo image(app.url);
        if (image.isFile() && image.isExecutable() && QProcess::startDetached(image.absoluteFilePath(), {}, QDir::homePath()))
            return true;
        if (error)
            *error = QStringLiteral("«%1» konnte nicht gestartet werden.").arg(app.name);
        return false;
    }
    return DesktopEntries::shared().launch(app.url, error);
}

void AppGridController::start(const AppEntry& app)
{
    QString error;
    if (!launch(app, &error))
        Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), error, true), 4);
}

AppGridView* AppGridController::makeView(QList<AppEntry> apps)
{
    return new AppGridView(std::move(apps), NowPlaying::shared(), [this] { close(); }, [this](const AppEntry& app) {
        close();
        start(app);
    });
}

void AppGridController::prepareWhenIdle()
{
    if (m_view || m_preparing)
        return;
    m_preparing = true;
    // Late enough that the island has drawn and the start's own answers
    // have come in; one shot, nothing repeats.
    QTimer::singleShot(prepareDelayMs, Qt::CoarseTimer, this, [this] {
        m_preparing = false;
        if (Prefs::shared().modules().contains(Module::appGrid))
            prepare();
    });
}

void AppGridController::prepare()
{
    if (m_view)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window costs little while it is hidden (no backing store, icons
    // load when first painted); what the first opening would wait for, the
    // entries, the widgets, their layout at the screen's size and the native
    // window, is done here.
    AppGridView* view = makeView(installedApps());
    m_view = view;
    view->setGeometry(screen->geometry());
    view->ensurePolished();
    view->layout()->activate();
    view->winId();
    m_windows->makePanel(view->windowHandle());
    // Reading the entries leaves freed blocks on the heap; they go back.
    ::malloc_trim(0);
}

void AppGridController::open()
{
    if (m_panel)
        return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return;
    // The launcher names what plays, also while no now-playing tile follows
    // the players; it lets go of them again when it closes.
    NowPlaying& music = NowPlaying::shared();
    m_startedMusic = !music.started();
    music.start();
    // The launcher is made once and shown again: opening reads only what
    // changed in the application folders and maps a window that exists.
    if (!m_view)
        m_view = makeView(installedApps());
    else
        m_view->setApps(installedApps());
    AppGridView* view = m_view;
    // A fade-out still running from the last closing ends here.
    for (auto* animation : view->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
        animation->stop();
    view->reset();
    view->setGeometry(screen->geometry());
    view->setWindowOpacity(0);
    m_panel = view;
    view->winId();
    view->show();
    m_windows->makePanel(view->windowHandle());
    view->setGeometry(screen->geometry());
    m_windows->giveKeyboard(view->windowHandle());
    view->focusSearch();
    fade(view, 1, fadeInMs, {});
    emit openChanged();
}

void AppGridController::close()
{
    if (!m_panel)
        return;
    QPointer<QWidget> panel = m_panel;
    m_panel = nullptr;
    m_windows->resignKeyboard(panel->windowHandle());
    if (std::exchange(m_startedMusic, false) && !Prefs::shared().tilesOn().contains(TileKind::nowPlaying))
        NowPlaying::shared().stop();
    fade(panel, 0, fadeOutMs, [this, panel] {
        // Kept hidden for the next opening.
        if (panel && panel != m_panel)
            panel->hide();
    });
    emit openChanged();
}

void AppGridController::toggle()
{
    if (isOpen())
        close();
    else
        open();
}
