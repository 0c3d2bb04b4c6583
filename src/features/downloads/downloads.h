#pragma once

#include "platform/clipboard_access.h"
#include "kit/export.h"

#include "features/downloads/download_item.h"
#include "features/downloads/rules/download_plan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The download manager: the list of downloads (newest first), the user's
/// yt-dlp and ffmpeg, and the roads that turn a link into a file in the save
/// folder (a direct transfer, a yt-dlp run, a page's preview picture, the
/// conversion of a video that common players cannot show). Main thread only.
class Downloads final : public QObject {
    Q_OBJECT
public:
    using Format = DownloadFormat;

    static Downloads& shared();
    /// shared() once someone has asked for it; none before.
    static Downloads* sharedIfMade();

    static constexpr bool built = true;
    /// The list keeps this many entries when a download starts …
    static constexpr int maxItems = 20;
    /// … and the pictures of a post may raise it to this many.
    static constexpr int maxWithPictures = 30;

    /// The save folder: the setting when it names a folder, else ~/Downloads
    /// (the XDG download folder). Nothing is created here.
    static QString folder();
    /// The link in what the clipboard gave (a copied URL, else its text),
    /// or nothing.
    static std::optional<QUrl> linkIn(const ClipboardRead& read);
    /// Reads the clipboard's link (ClipboardAccess); `done` hears it, or the
    /// German sentence why there is none. Only while `context` lives.
    using LinkRead = std::function<void(const std::optional<QUrl>& link, const QString& why)>;
    static void readClipboardLink(QObject* context, LinkRead done);
    /// The free path the converted video takes ("Clip (2).mp4" …).
    static QString freeURL(const QString& path);
    /// Removes the sign-in's cookie copies that an earlier run of the program
    /// left behind (killed during a download); run at start.
    static void clearLeftovers();

    const QList<DownloadItem*>& items() const { return m_items; }
    std::optional<QString> ytDlp() const { return m_ytDlp; }
    /// The command that updates the yt-dlp found, by where it lives (an apt
    /// copy is not pipx's); pipx's when none is found.
    QString ytDlpUpgrade() const;
    std::optional<QString> ffmpeg() const { return m_ffmpeg; }
    /// Looks the tools up again (~/.local/bin, $PATH, /usr/local/bin, /usr/bin).
    void findTools();

    /// A new download of the link, or nothing when the service is refused.
    DownloadItem* start(const QUrl& link, DownloadFormat format);
    void startFromClipboard(DownloadFormat format);

    void finish(DownloadItem* item, const QString& file);
    void cancel(DownloadItem* item);
    void remove(DownloadItem* item);
    void clearFinished();
    /// Cancels every active download, also those no longer in the list.
    void cancelAll();

    /// Loads a link into a folder without an item or message; `done` gets
    /// the saved file, or nothing for every other outcome. Dropped when
    /// `context` is gone.
    void loadDirectly(const QUrl& url, const QString& folder, QObject* context,
                      std::function<void(const std::optional<QString>&)> done);

signals:
    void itemsChanged();
    void toolsChanged();

private:
    Downloads();
    void insert(DownloadItem* item, qsizetype at, int limit);
    void release(DownloadItem* item);
    void fail(DownloadItem* item, const QString& message);
    /// A finished file whose folder could not be synced: where it lies and
    /// that it may not be safely stored.
    void notSafelyStored(const QString& file, const QString& why);
    void direct(DownloadItem* item, const QUrl& url, bool fallback);
    void pageImage(DownloadItem* item, const QString& otherwise);
    void platform(DownloadItem* item, bool asImage);
    void run(const QString& tool, DownloadItem* item, DownloadFormat format, AudioFormat audio,
             const std::optional<QString>& cookieFolder);
    struct Exit {
        int status = 0;
        QString errors;
        std::optional<QString> lastFile;
        QList<QUrl> thumbnails;
        DownloadFormat format = DownloadFormat::video;
        QString runFolder;
        QString folder;
        /// Whether the run had the user's sign-in.
        bool login = false;
    };
    /// What one yt-dlp run collects from its lines for its exit.
    struct RunLines;
    /// Takes each yt-dlp line on the reading thread: the file and pictures for
    /// the exit, the title and progress shown on the item.
    static std::function<void(const QString&)> lineReader(std::shared_ptr<RunLines> lines, DownloadItem* item);
    /// Takes the run's end on the reading thread: drops the sign-in's copy and
    /// hands `start`, completed, to exited() on the main thread.
    std::function<void(int, const QString&)> exitReader(std::shared_ptr<RunLines> lines, DownloadItem* item,
                                                        const Exit& start, const std::optional<QString>& cookieFolder);
    void exited(DownloadItem* item, const Exit& exit);
    void images(DownloadItem* item, const QList<QUrl>& urls);
    void makePlayable(DownloadItem* item, const QString& file);
    void converted(DownloadItem* item, const QString& file, const QString& temp, bool ok);
    std::optional<QString> ffprobe() const;

    QList<DownloadItem*> m_items;
    /// Items off the list whose work still runs (dropped from its end).
    QSet<DownloadItem*> m_detached;
    std::optional<QString> m_ytDlp;
    std::optional<QString> m_ffmpeg;
};

QUELLIX_EXPORT_END
