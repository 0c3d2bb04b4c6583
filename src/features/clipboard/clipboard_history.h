#pragma once

#include "kit/export.h"

#include "core/saved_state.h"
#include "features/clipboard/clip_images.h"
#include "features/clipboard/rules/clip_list.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class ClipboardWatch;
struct ClipboardOffer;
class Prefs;
class SleepWatch;

Q_DECLARE_METATYPE(ClipList)

/// The clipboard history with its pinned texts: remembers what other
/// applications put on the clipboard (texts, files, pictures; marked content
/// skipped), keeps the pinned texts in "pinned-clips.json", puts entries back,
/// and empties the system clipboard after the chosen idle time and before
/// sleep. Only pinned texts outlive the program; the pictures' bytes wait in
/// a private folder of the session (ClipImageFolder) with only a thumbnail in
/// memory. A copied picture is listed at once with its bytes in memory; one
/// worker thread decodes, converts and writes the pictures one after the
/// other, and its bytes leave memory once their file is on disk. Main thread
/// only.
class ClipboardHistory final : public QObject {
    Q_OBJECT
    Q_PROPERTY(ClipList list READ list NOTIFY listChanged)
public:
    using Clock = std::function<QDateTime()>;

    static ClipboardHistory& shared();
    /// A history of its own on the program's settings, the session's
    /// clipboard and the data folder's pinned file (the self test makes two).
    ClipboardHistory();
    /// The same on given parts (tests).
    ClipboardHistory(Prefs& prefs, std::unique_ptr<ClipboardWatch> watch, std::unique_ptr<SleepWatch> sleep,
                     QString pinnedFile, Clock clock);
    ~ClipboardHistory() override;

    /// Loads the pinned texts (when the list is empty) and begins watching;
    /// nothing while running. Also without a clipboard to watch.
    void start();
    /// Ends watching and forgets everything but the pinned file. Waits for a
    /// picture being written, so that no file is made after its folder went
    /// (the program stops the history when it quits).
    void stop();
    bool running() const { return m_running; }
    /// Keeps the clipboard watched for `offered` while the history itself is
    /// stopped (the link cleaner uses the same watch).
    void holdWatch(bool held);

    const ClipList& list() const { return m_list; }
    const QHash<QUuid, ClipImage>& images() const { return m_images; }
    /// The bytes of an image entry's picture, exactly as kept (the copied
    /// ones, or PNG once converted); nothing when it is gone.
    std::optional<QByteArray> imageBytes(const QUuid& id) const;
    /// The watch in use (tests look at what was written).
    ClipboardWatch& watch() const { return *m_watch; }
    /// The one thread that decodes and writes the pictures, in the order
    /// they were copied (tests hold it up).
    QThreadPool& imageWorker() { return m_decoder; }

    /// Records a copied text as a copy would.
    void ingest(const QString& text);
    /// Pins or unpins a text entry and saves the pinned texts.
    void togglePin(const ClipItem& item);
    /// Deletes the entry and its picture and saves the pinned texts.
    void remove(const ClipItem& item);
    void clearUnpinned();

    enum class CopyResult { copied, partly, nothing, refused };
    using Copied = std::function<void(CopyResult)>;
    /// Puts the entry back on the clipboard. Files are checked first: when
    /// none is left the clipboard keeps what it holds; missing ones are
    /// named in a warm toast (so is a picture that is gone). Returns what
    /// was handed to the clipboard; `done` hears, once the clipboard has
    /// answered, whether it holds it (`refused` when the desktop said no;
    /// without `done` a toast says so). Nothing handed: `done` is not called.
    CopyResult copy(const ClipItem& item, Copied done = {});

    /// Empties the system clipboard when it has held the same content for
    /// the chosen time; the timer calls it, tests with their own clock.
    void clearIfDue();
    /// The time the current idle interval began.
    QDateTime changedAt() const { return m_changedAt; }

    /// The label of the pinned-texts save reports.
    static SaveReport::Label saveLabel() { return SaveReport::Label::plural(QStringLiteral("Angeheftete Texte")); }
    /// The label of a copied picture's failed write.
    static QString imageSaveLabel() { return QStringLiteral("Kopiertes Bild"); }
    QString pinnedFile() const { return m_file; }

Q_SIGNALS:
    void listChanged();
    void imagesChanged();
    /// Another application changed the clipboard (while running or held).
    void offered(const ClipboardOffer& offer);

private:
    void take(const ClipboardOffer& offer);
    void setList(const ClipList& list);
    void takeImage(const ClipboardOffer& offer, ClipList& list);
    struct Kept;
    void imageKept(const QUuid& id, const Kept& kept);
    /// Forgets a picture: removes its file, or stops its write in flight.
    QHash<QUuid, ClipImage>::iterator forgetImage(QHash<QUuid, ClipImage>::iterator it);
    void dropOrphanImages();
    /// Forgets every picture and removes their folder.
    void dropAllImages();
    /// Lets the write in flight end and drops the waiting ones.
    void finishWrites();
    void loadPinned();
    void persistPinned();
    void clearSystemClipboard();
    void armClearTimer();
    void followSleep();

    Prefs& m_prefs;
    std::unique_ptr<ClipboardWatch> m_watch;
    std::unique_ptr<SleepWatch> m_sleep;
    QString m_file;
    Clock m_now;
    ClipList m_list;
    /// The pinned texts as their file holds them.
    SavedState<QList<ClipItem>> m_savedPins;
    QHash<QUuid, ClipImage> m_images;
    /// Made with the first picture; goes with stop() (or after the write in
    /// flight, which shares it).
    std::shared_ptr<const ClipImageFolder> m_folder;
    /// One thread: a picture is decoded and written only after the one before.
    QThreadPool m_decoder;
    /// The pictures not yet on disk; setting the flag tells their worker the
    /// entry is gone (not written, or its file removed again).
    QHash<QUuid, std::shared_ptr<std::atomic_bool>> m_inFlight;
    QDateTime m_changedAt;
    QTimer m_clearTimer;
    bool m_running = false;
    bool m_held = false;
    QList<QMetaObject::Connection> m_prefsConnections;
};

QUELLIX_EXPORT_END
