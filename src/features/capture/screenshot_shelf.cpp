#include "features/capture/screenshot_shelf.h"

#include "core/memory_return.h"
#include "core/shown_path.h"
#include "core/toasts.h"
#include "features/capture/capture_services.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "platform/clipboard_access.h"
#include "platform/file_manager.h"
#include "platform/folder_watch.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

/// The image at the path, read only when its header promises a picture of
/// a sane size.
QImage loadImage(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > 256LL * 1024 * 1024)
        return {};
    return reader.read();
}

/// The card's picture: the image at the path shrunk to twice the card's
/// frame, so that a 4K screenshot does not stay in memory whole while its
/// card shows; what decoding it took goes back soon after, off this thread.
QImage loadThumbnail(const QString& path)
{
    const QImage image = loadImage(path);
    MemoryReturn::jobEnded();
    if (image.isNull())
        return image;
    return image.scaled(QSize(320, 200), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QList<std::pair<QString, ShelfWatch::Folder>> desktopFolders(const QString& saveFolder)
{
    using F = ShelfWatch::Folder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QList<std::pair<QString, F>> folders;
    for (const char* sub : {"Screenshots", "Bildschirmfotos"})
        folders.append({QDir(pictures).filePath(QLatin1String(sub)), F::screenshots});
    folders.append({pictures, F::mixed});
    folders.append({saveFolder, F::mixed});
    folders.append({QDir::homePath(), F::mixed});
    return folders;
}

/// The open island's content with a margin of 12 at the sides, 24 below and
/// 48 above the screen's top edge.
bool pointerRestsOnIsland()
{
    const IslandModel& model = IslandModel::shared();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect frame = screen->geometry();
    const int width = int(model.openWidth()) + 24;
    const QRect hover(frame.center().x() - width / 2, frame.top() - 48, width, int(model.openHeight()) + 24 + 48);
    return hover.contains(QCursor::pos());
}

/// The island, the desktop's picture folders, the clipboard, the file
/// manager and the Trash.
class DesktopShelfEnvironment final : public ScreenshotShelf::Environment {
public:
    explicit DesktopShelfEnvironment(CaptureServices& services) : m_services(services) {}

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QList<std::pair<QString, ShelfWatch::Folder>> folders() const override
    {
        return desktopFolders(m_services.saveFolder());
    }
    void openIsland() override { IslandController::shared().open(std::nullopt, true, false); }
    void releaseStickyIfIdle() override { IslandController::shared().releaseStickyIfIdle(); }
    bool islandOpen() const override { return IslandModel::shared().isOpen(); }
    bool pointerOnIsland() const override { return pointerRestsOnIsland(); }
    void toast(const Toast& toast, double seconds) override { Toasts::show(toast, seconds); }
    void copyImage(const QImage& image, std::function<void(bool)> done) override
    {
        ClipboardAccess::shared().writeImage(image, nullptr, std::move(done));
    }
    void reveal(const QString& path, std::function<void(bool shown)> done) override
    {
        FileManager::tryShowItems({QUrl::fromLocalFile(path)}, std::move(done));
    }
    void markUp(const QString& path) override { m_services.markUp(path); }
    bool trash(const QString& path) override { return QFile::moveToTrash(path); }
    int hideMilliseconds() const override { return 10000; }

private:
    CaptureServices& m_services;
};

} // namespace

ScreenshotShelf& ScreenshotShelf::shared()
{
    static DesktopShelfEnvironment env(CaptureServices::shared());
    static auto* instance = new ScreenshotShelf(env);
    return *instance;
}

ScreenshotShelf::ScreenshotShelf(Environment& environment, QObject* parent)
    : QObject(parent), m_env(environment), m_started(m_env.now())
{
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    connect(m_hide, &QTimer::timeout, this, [this] {
        if (!m_env.islandOpen() || !m_env.pointerOnIsland())
            dismiss();
        else
            m_hide->start(m_env.hideMilliseconds());
    });
}

ScreenshotShelf::~ScreenshotShelf() = default;

void ScreenshotShelf::start()
{
    if (m_watch)
        return;
    m_started = m_env.now();
    m_watch = new FolderWatch(this);
    m_folders.clear();
    QStringList paths;
    for (const auto& [folder, kind] : m_env.folders()) {
        const QString clean = QDir::cleanPath(folder);
        // A folder listed twice (pictures as home) keeps its first kind.
        if (!m_folders.contains(clean)) {
            m_folders.insert(clean, kind);
            paths.append(clean);
        }
    }
    m_watch->setFolders(paths);
    connect(m_watch, &FolderWatch::filesClosed, this, &ScreenshotShelf::check);
}

void ScreenshotShelf::stop()
{
    delete m_watch;
    m_watch = nullptr;
    dismiss();
}

void ScreenshotShelf::check(const QStringList& paths)
{
    // A picture on the card written once more: some writers save in two
    // passes, the first of which may not be a picture yet.
    if (!m_latest.isEmpty() && paths.contains(m_latest)) {
        m_thumbnail = loadThumbnail(m_latest);
        Q_EMIT thumbnailChanged();
    }
    QList<ShelfWatch::Candidate> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const auto kind = m_folders.constFind(info.absolutePath());
        if (kind == m_folders.cend() || !ShelfWatch::counts(*kind, info.fileName()) || !info.isFile())
            continue;
        QDateTime born = info.birthTime();
        if (!born.isValid())
            born = info.lastModified();
        files.append({path, born});
    }
    if (const auto best = ShelfWatch::pick(files, m_started, m_seen))
        show(*best, false);
}

void ScreenshotShelf::show(const QString& path, bool copied)
{
    show(path, copied ? Copy::copied : Copy::none);
}

void ScreenshotShelf::show(const QString& path, Copy copy)
{
    m_seen.insert(path);
    const bool copied = copy == Copy::copied || copy == Copy::unconfirmed;
    if (m_copied != copied || m_copy != copy) {
        m_copied = copied;
        m_copy = copy;
        Q_EMIT copiedChanged();
    }
    if (m_latest != path) {
        m_latest = path;
        Q_EMIT latestChanged();
    }
    m_thumbnail = loadThumbnail(path);
    Q_EMIT thumbnailChanged();
    m_env.openIsland();
    armAutoHide();
}

void ScreenshotShelf::armAutoHide()
{
    m_hide->start(m_env.hideMilliseconds());
}

void ScreenshotShelf::dismiss()
{
    m_hide->stop();
    const bool had = !m_latest.isEmpty();
    if (had) {
        m_latest.clear();
        Q_EMIT latestChanged();
    }
    if (!m_thumbnail.isNull()) {
        m_thumbnail = QImage();
        Q_EMIT thumbnailChanged();
    }
    if (m_copied || m_copy != Copy::none) {
        m_copied = false;
        m_copy = Copy::none;
        Q_EMIT copiedChanged();
    }
    if (had)
        m_env.releaseStickyIfIdle();
}

void ScreenshotShelf::copy()
{
    if (m_latest.isEmpty())
        return;
    const QImage image = loadImage(m_latest);
    if (image.isNull())
        return;
    // The card stays when the clipboard would not take the picture.
    m_env.copyImage(image, [this, path = m_latest](bool copied) {
        if (!copied) {
            m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"), ClipboardAccess::refusedWriteText(), true), 6);
            return;
        }
        m_env.toast(Toast(QStringLiteral("doc.on.doc"), ClipboardAccess::copiedText(QStringLiteral("Bildschirmfoto"))), 4);
        if (m_latest == path)
            dismiss();
    });
}

void ScreenshotShelf::markUp()
{
    if (m_latest.isEmpty())
        return;
    m_env.markUp(m_latest);
    dismiss();
}

void ScreenshotShelf::reveal()
{
    if (m_latest.isEmpty())
        return;
    // The card goes once the file manager shows the picture; without one it
    // stays, with what to do instead.
    const QString path = m_latest;
    QPointer<ScreenshotShelf> self(this);
    m_env.reveal(path, [self, path](bool shown) {
        if (!self || self->m_latest != path)
            return;
        if (shown) {
            self->dismiss();
            return;
        }
        self->m_env.toast(Toast(QStringLiteral("folder"), noFileManagerText(path), true), 8);
    });
}

QString ScreenshotShelf::noFileManagerText(const QString& path)
{
    return QStringLiteral("Kein Dateimanager gefunden. Das Bild liegt in ") + Paths::shown(QFileInfo(path).absolutePath())
        + QLatin1Char('.');
}

void ScreenshotShelf::trash()
{
    if (m_latest.isEmpty())
        return;
    if (m_env.trash(m_latest))
        m_env.toast(Toast(QStringLiteral("trash"), QStringLiteral("In den Papierkorb gelegt")), 4);
    else
        m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Konnte nicht löschen"), true), 4);
    dismiss();
}
