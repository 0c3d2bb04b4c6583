#pragma once

#include "kit/export.h"

#include "features/capture/rules/shelf_watch.h"
#include "kit/toast.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

QUELLIX_EXPORT_BEGIN

class FolderWatch;
class QTimer;

/// Keeps the latest unseen screenshot and offers it on the island's card:
/// the program's own captures hand their file over, a folder watch finds
/// those of the desktop's own tools. Main thread only.
class ScreenshotShelf final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString latest READ latest NOTIFY latestChanged)
    Q_PROPERTY(QImage thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
public:
    /// What the shelf needs of the island, the desktop and the clock. The
    /// program's is made by shared().
    class Environment {
    public:
        virtual ~Environment() = default;
        virtual QDateTime now() const = 0;
        /// The folders to watch, each with the kind of files it holds.
        virtual QList<std::pair<QString, ShelfWatch::Folder>> folders() const = 0;
        /// Opens the island sticky, on its current page, without the keyboard.
        virtual void openIsland() = 0;
        virtual void releaseStickyIfIdle() = 0;
        virtual bool islandOpen() const = 0;
        /// The pointer rests on the open island (with its margins).
        virtual bool pointerOnIsland() const = 0;
        virtual void toast(const Toast& toast, double seconds) = 0;
        /// Puts the picture on the clipboard; `done` hears whether it is there.
        virtual void copyImage(const QImage& image, std::function<void(bool copied)> done) = 0;
        /// Shows the file in the file manager; `done` says whether one took it.
        virtual void reveal(const QString& path, std::function<void(bool shown)> done) = 0;
        /// Opens the image editor with the file.
        virtual void markUp(const QString& path) = 0;
        /// Moves the file to the desktop's Trash; false when that fails.
        virtual bool trash(const QString& path) = 0;
        /// How long the card stays before the first look at the pointer.
        virtual int hideMilliseconds() const = 0;
    };

    /// What became of the program's own copy of the picture.
    enum class Copy {
        none,        ///< not the program's picture: nothing was copied
        copied,      ///< on the clipboard, as others read it
        unconfirmed, ///< handed to the desktop, which could not be asked back
        failed       ///< the desktop did not take it
    };

    static ScreenshotShelf& shared();
    /// `environment` must outlive the shelf.
    explicit ScreenshotShelf(Environment& environment, QObject* parent = nullptr);
    ~ScreenshotShelf() override;

    /// The file on the card; empty when there is no card.
    QString latest() const { return m_latest; }
    /// The file's picture shrunk for the card (at most 320 × 200); null
    /// when it cannot be loaded.
    QImage thumbnail() const { return m_thumbnail; }
    /// The image is already on the clipboard (the program took it itself).
    bool copied() const { return m_copied; }
    Copy copyState() const { return m_copy; }
    bool isStarted() const { return m_watch != nullptr; }

    /// Begins watching for new screenshots; nothing when already started.
    void start();
    /// Stops watching and removes the card.
    void stop();
    /// Puts the file on the card and opens the island.
    void show(const QString& path, bool copied);
    void show(const QString& path, Copy copy);
    void copy();
    void markUp();
    /// Shows the file in the file manager and closes the card; where no
    /// file manager shows it, the card stays and a notice says where it lies.
    void reveal();
    void trash();
    void dismiss();
    /// The notice where no file manager shows the picture.
    static QString noFileManagerText(const QString& path);

Q_SIGNALS:
    void latestChanged();
    void thumbnailChanged();
    void copiedChanged();

private:
    void check(const QStringList& paths);
    void armAutoHide();

    Environment& m_env;
    QString m_latest;
    QImage m_thumbnail;
    bool m_copied = false;
    Copy m_copy = Copy::none;
    FolderWatch* m_watch = nullptr;
    QHash<QString, ShelfWatch::Folder> m_folders;
    QDateTime m_started;
    QSet<QString> m_seen;
    QTimer* m_hide = nullptr;
};

QUELLIX_EXPORT_END
