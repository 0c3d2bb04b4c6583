#include "features/clipboard/clipboard_history.h"

#include "core/json_file.h"
#include "core/memory_return.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_file.h"
#include "core/save_report.h"
#include "core/toasts.h"
#include "kit/clipboard_formats.h"
#include "features/clipboard/rules/pinned_clips.h"
#include "platform/clipboard_watch.h"
#include "platform/sleep_watch.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

Q_LOGGING_CATEGORY(lcClipboard, "ch.tarnwick.quellix.clipboard")

namespace {

QDateTime systemNow() { return QDateTime::currentDateTimeUtc(); }

void warn(const QString& text)
{
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 8);
}

/// The session's notice is said once per run, not at every start.
bool& noticeShown()
{
    static bool shown = false;
    return shown;
}

QString quoted(const QString& name) { return QStringLiteral("«") + name + QStringLiteral("»"); }

} // namespace

ClipboardHistory& ClipboardHistory::shared()
{
    static auto* instance = new ClipboardHistory;
    return *instance;
}

ClipboardHistory::ClipboardHistory()
    : ClipboardHistory(Prefs::shared(), ClipboardWatch::create(), SleepWatch::create(),
                       Paths::dataFile(QString::fromLatin1(PinnedClips::fileName)), systemNow)
{
}

ClipboardHistory::ClipboardHistory(Prefs& prefs, std::unique_ptr<ClipboardWatch> watch, std::unique_ptr<SleepWatch> sleep,
                                   QString pinnedFile, Clock clock)
    : m_prefs(prefs), m_watch(std::move(watch)), m_sleep(std::move(sleep)), m_file(std::move(pinnedFile)),
      m_now(std::move(clock)), m_changedAt(m_now())
{
    m_decoder.setMaxThreadCount(1);
    m_clearTimer.setSingleShot(true);
    connect(&m_clearTimer, &QTimer::timeout, this, &ClipboardHistory::clearIfDue);
    connect(m_watch.get(), &ClipboardWatch::changed, this, &ClipboardHistory::take);
    connect(m_sleep.get(), &SleepWatch::aboutToSleep, this, [this] {
        if (m_running && m_prefs.clipboardClearOnSleep())
            clearSystemClipboard();
        // The system may go to sleep now that the clipboard is empty.
        m_sleep->release();
    });
}

ClipboardHistory::~ClipboardHistory()
{
    m_watch->stop();
    m_decoder.clear();
    finishWrites();
}

void ClipboardHistory::start()
{
    if (m_running)
        return;
    m_running = true;
    // Pictures a run that did not end in order left behind.
    ClipImageFolder::removeLeftovers();
    if (m_list.items.isEmpty())
        loadPinned();
    m_changedAt = m_now();
    m_watch->start();
    if (!m_watch->available() && !m_watch->notice().isEmpty() && !noticeShown()) {
        noticeShown() = true;
        warn(m_watch->notice());
    }
    m_prefsConnections = {
        connect(&m_prefs, &Prefs::clipboardClearAfterChanged, this, &ClipboardHistory::armClearTimer),
        connect(&m_prefs, &Prefs::clipboardClearOnSleepChanged, this, &ClipboardHistory::followSleep),
    };
    followSleep();
    armClearTimer();
}

void ClipboardHistory::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (!m_held)
        m_watch->stop();
    m_clearTimer.stop();
    m_sleep->setDelaying(false, QString());
    for (const auto& c : std::as_const(m_prefsConnections))
        disconnect(c);
    m_prefsConnections.clear();
    setList(ClipList());
    dropAllImages();
}

void ClipboardHistory::finishWrites()
{
    // Pictures still waiting are not written; the one being written is
    // finished before its folder goes.
    for (const auto& dropped : std::as_const(m_inFlight))
        *dropped = true;
    m_inFlight.clear();
    m_decoder.waitForDone();
}

void ClipboardHistory::dropAllImages()
{
    finishWrites();
    const bool had = !m_images.isEmpty();
    m_images.clear();
    m_folder.reset();
    if (had)
        Q_EMIT imagesChanged();
}

void ClipboardHistory::holdWatch(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        m_watch->start();
    else if (!m_running)
        m_watch->stop();
}

void ClipboardHistory::followSleep()
{
    m_sleep->setDelaying(m_running && m_prefs.clipboardClearOnSleep(),
                         QStringLiteral("Die Zwischenablage wird vor dem Ruhezustand geleert."));
}

void ClipboardHistory::setList(const ClipList& list)
{
    if (list == m_list)
        return;
    m_list = list;
    Q_EMIT listChanged();
}

void ClipboardHistory::take(const ClipboardOffer& offer)
{
    Q_EMIT offered(offer);
    if (!m_running)
        return;
    m_changedAt = m_now();
    ClipList list = m_list;
    switch (offer.kind) {
    case ClipboardOffer::Kind::files:
        list.addFiles(offer.paths, m_now());
        setList(list);
        break;
    case ClipboardOffer::Kind::text:
        ingest(offer.text);
        break;
    case ClipboardOffer::Kind::image:
        takeImage(offer, list);
        break;
    case ClipboardOffer::Kind::empty:
    case ClipboardOffer::Kind::marked:
    case ClipboardOffer::Kind::other:
        break;
    }
    armClearTimer();
}

/// What the worker made of a copied picture.
struct ClipboardHistory::Kept {
    /// The file written; empty when the write failed or was not needed.
    QString file;
    /// Why the file could not be written (SafeFile's words).
    QString error;
    QString format;
    QSize size;
    QImage thumbnail;
};

void ClipboardHistory::takeImage(const ClipboardOffer& offer, ClipList& list)
{
    const QSize size = ClipImages::size(offer.image);
    if (size.width() <= 0)
        return;
    // A folder that is gone (cleaned away while the history ran) is replaced
    // by a new one: the pictures it held are gone with it.
    if (!m_folder || !m_folder->present())
        m_folder = std::make_shared<const ClipImageFolder>();
    const ClipItem item = list.addImage(QStringLiteral("Bild %1 × %2").arg(size.width()).arg(size.height()), m_now());
    // The entry is there at once, its bytes in memory until the worker has
    // decoded them (thumbnail, PNG form) and written them to the folder.
    m_images.insert(item.id, ClipImage{{}, offer.imageFormat, size, {}, offer.image});
    auto dropped = std::make_shared<std::atomic_bool>(false);
    m_inFlight.insert(item.id, dropped);
    setList(list);
    dropOrphanImages();
    Q_EMIT imagesChanged();
    // The watcher goes with the history; a result that comes after it is
    // dropped (the folder, shared with the worker, goes with the last of them).
    const QUuid id = item.id;
    auto* watcher = new QFutureWatcher<Kept>(this);
    connect(watcher, &QFutureWatcher<Kept>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        if (!watcher->isCanceled())
            imageKept(id, watcher->result());
        // The copied bytes left memory here (their file is on disk); they go
        // back to the system off this thread once the workers rest.
        MemoryReturn::jobEnded();
    });
    watcher->setFuture(QtConcurrent::run(&m_decoder, [folder = m_folder, id, bytes = offer.image, format = offer.imageFormat,
                                                      dropped]() mutable {
        // The decoded picture, its PNG form and the worker's hold on the
        // copied bytes all go before the memory is given back.
        const MemoryReturn::PictureJob back;
        const QByteArray copied = std::exchange(bytes, {});
        Kept kept;
        if (*dropped)
            return kept;
        const ClipImages::Prepared prepared = ClipImages::prepared(copied, format);
        kept.size = prepared.size;
        kept.thumbnail = prepared.thumbnail;
        const bool converted = !prepared.png.isEmpty();
        kept.format = converted ? QString::fromLatin1(ClipboardFormats::png) : format;
        if (*dropped)
            return kept;
        if (const auto file = folder->write(id, converted ? prepared.png : copied, &kept.error))
            kept.file = *file;
        // Deleted while it was written: nothing of it stays.
        if (*dropped && !kept.file.isEmpty()) {
            QFile::remove(kept.file);
            kept.file.clear();
        }
        return kept;
    }));
}

void ClipboardHistory::imageKept(const QUuid& id, const Kept& kept)
{
    const auto it = m_images.find(id);
    // Deleted meanwhile, or the history stopped: the file does not bring
    // the entry back.
    if (it == m_images.end()) {
        if (!kept.file.isEmpty())
            QFile::remove(kept.file);
        return;
    }
    m_inFlight.remove(id);
    if (kept.file.isEmpty()) {
        m_images.erase(it);
        ClipList list = m_list;
        list.remove(id);
        setList(list);
        Q_EMIT imagesChanged();
        SaveReport::attemptSaying(imageSaveLabel(), [&kept](QString* error) {
            *error = kept.error;
            return false;
        });
        return;
    }
    it->file = kept.file;
    it->format = kept.format;
    it->pending.clear();
    it->size = kept.size.isValid() ? kept.size : it->size;
    it->thumbnail = kept.thumbnail;
    Q_EMIT imagesChanged();
}

std::optional<QByteArray> ClipboardHistory::imageBytes(const QUuid& id) const
{
    const auto it = m_images.constFind(id);
    if (it == m_images.constEnd())
        return std::nullopt;
    if (!it->written())
        return it->pending;
    return ClipImageFolder::read(it->file);
}

QHash<QUuid, ClipImage>::iterator ClipboardHistory::forgetImage(QHash<QUuid, ClipImage>::iterator it)
{
    if (const auto flight = m_inFlight.find(it.key()); flight != m_inFlight.end()) {
        **flight = true;
        m_inFlight.erase(flight);
    }
    if (it->written())
        QFile::remove(it->file);
    return m_images.erase(it);
}

void ClipboardHistory::dropOrphanImages()
{
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (m_list.find(it.key()))
            ++it;
        else
            it = forgetImage(it);
    }
}

void ClipboardHistory::ingest(const QString& text)
{
    ClipList list = m_list;
    list.add(text, m_now());
    setList(list);
    dropOrphanImages();
}

void ClipboardHistory::togglePin(const ClipItem& item)
{
    if (item.kind != ClipItem::Kind::text)
        return;
    ClipList list = m_list;
    list.togglePin(item.id);
    setList(list);
    persistPinned();
}

void ClipboardHistory::remove(const ClipItem& item)
{
    ClipList list = m_list;
    list.remove(item.id);
    setList(list);
    if (const auto it = m_images.find(item.id); it != m_images.end()) {
        forgetImage(it);
        Q_EMIT imagesChanged();
    }
    persistPinned();
}

void ClipboardHistory::clearUnpinned()
{
    ClipList list = m_list;
    list.clearUnpinned();
    setList(list);
    const qsizetype before = m_images.size();
    dropOrphanImages();
    if (m_images.size() != before)
        Q_EMIT imagesChanged();
}

ClipboardHistory::CopyResult ClipboardHistory::copy(const ClipItem& item, Copied done)
{
    auto data = std::make_unique<QMimeData>();
    CopyResult result = CopyResult::copied;
    // Said once the clipboard holds the rest.
    QString partly;
    switch (item.kind) {
    case ClipItem::Kind::text:
        data->setText(item.text);
        break;
    case ClipItem::Kind::image: {
        // The picture is read back from its file only now, byte for byte.
        const std::optional<QByteArray> bytes = imageBytes(item.id);
        if (!bytes) {
            warn(QStringLiteral("Das Bild ist nicht mehr da."));
            return CopyResult::nothing;
        }
        data->setData(m_images.value(item.id).format, *bytes);
        break;
    }
    case ClipItem::Kind::file: {
        const QStringList given = item.paths.isEmpty() ? item.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : item.paths;
        QStringList present;
        for (const QString& path : given) {
            if (QFileInfo::exists(path))
                present.append(path);
        }
        // The clipboard keeps what it holds rather than being emptied for
        // files that are gone.
        if (present.isEmpty()) {
            warn(given.size() == 1 ? QStringLiteral("Die Datei gibt es nicht mehr.")
                                   : QStringLiteral("Die Dateien gibt es nicht mehr."));
            return CopyResult::nothing;
        }
        if (present.size() < given.size()) {
            partly = QStringLiteral("%1 von %2 Dateien gibt es nicht mehr; die übrigen sind kopiert.")
                         .arg(given.size() - present.size())
                         .arg(given.size());
            result = CopyResult::partly;
        }
        data->setData(QString::fromLatin1(ClipboardFormats::uriList), ClipboardFormats::uriListFor(present));
        data->setData(QString::fromLatin1(ClipboardFormats::gnomeFiles), ClipboardFormats::gnomeFilesFor(present));
        break;
    }
    }
    m_watch->write(data.release(), [result, partly, done = std::move(done)](bool copied) {
        if (copied && !partly.isEmpty())
            warn(partly);
        if (done)
            done(copied ? result : CopyResult::refused);
        else
            ClipboardAccess::sayIfRefused()(copied);
    });
    return result;
}

void ClipboardHistory::clearSystemClipboard()
{
    m_watch->clear();
    m_changedAt = m_now();
    armClearTimer();
}

void ClipboardHistory::armClearTimer()
{
    const double seconds = m_prefs.clipboardClearAfter();
    if (!m_running || seconds <= 0) {
        m_clearTimer.stop();
        return;
    }
    const qint64 due = m_changedAt.msecsTo(m_now()) ;
    const qint64 left = qint64(seconds * 1000) - due;
    m_clearTimer.start(int(std::clamp<qint64>(left, 0, 24LL * 3600 * 1000)));
}

void ClipboardHistory::clearIfDue()
{
    const double seconds = m_prefs.clipboardClearAfter();
    if (!m_running || seconds <= 0)
        return;
    if (m_changedAt.msecsTo(m_now()) < qint64(seconds * 1000)) {
        armClearTimer();
        return;
    }
    if (m_watch->hasContent())
        clearSystemClipboard();
}

void ClipboardHistory::loadPinned()
{
    const QFileInfo info(m_file);
    m_savedPins.settle({});
    if (!info.exists())
        return;
    PinnedClips::Decoded decoded;
    if (info.size() > PinnedClips::maxFileBytes) {
        decoded.damaged = true;
    } else {
        const auto bytes = JsonFileIO::read(m_file);
        decoded = bytes ? PinnedClips::decode(*bytes) : PinnedClips::Decoded{{}, true};
    }
    ClipList list;
    list.items = decoded.items;
    setList(list);
    m_savedPins.settle(m_list.pinned());
    if (!decoded.damaged)
        return;
    // What could not be read is kept for the user before any pin replaces
    // the file; the readable texts stay pinned.
    const QString name = QString::fromLatin1(PinnedClips::fileName);
    qCWarning(lcClipboard) << "pinned texts file damaged:" << m_file;
    if (const auto aside = SafeFile::setAside(m_file))
        warn(quoted(name) + QStringLiteral(" war beschädigt und liegt jetzt als ") + quoted(QFileInfo(*aside).fileName())
             + QStringLiteral(" daneben."));
    else
        warn(quoted(name) + QStringLiteral(" ist beschädigt und bleibt unverändert; neu Angeheftetes wird nicht gespeichert."));
}

void ClipboardHistory::persistPinned()
{
    const SaveResult saved = m_savedPins.save(
        saveLabel(), m_list.pinned(),
        [this](const QList<ClipItem>& pinned, QString* error) {
            const SafeFile::Written written = JSONFile<QList<ClipItem>>(m_file).put(pinned, error);
            if (written == SafeFile::Written::failed)
                return written;
            // Pinned texts are often secrets (IBANs, passwords): owner only,
            // also for a file that came with other rights from a backup.
            // The bytes are in place either way: a mode not set is said, the
            // pin stays.
            if (!QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                if (error)
                    *error = SafeFile::reason(EPERM);
                return SafeFile::Written::unsynced;
            }
            return written;
        },
        SaveReport::Asked::byUser);
    if (saved.kept())
        return;
    // The pins go back to what the file holds: what a restart would show.
    ClipList list = m_list;
    list.setPinned(m_savedPins.onDisk());
    setList(list);
}
