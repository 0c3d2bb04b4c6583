#include "features/downloads/downloads.h"

#include "core/http.h"
#include "core/prefs.h"
#include "core/run.h"
#include "core/safe_file.h"
#include "core/toasts.h"
#include "features/downloads/instagram_login.h"
#include "features/downloads/service/direct_transfer.h"
#include "features/downloads/service/download_files.h"
#include "features/downloads/service/line_process.h"
#include "features/downloads/service/sign_in_files.h"
#include "features/island/island_controller.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

#include <mutex>

#include <cstdio>

namespace {

Q_LOGGING_CATEGORY(lcDownloads, "ch.tarnwick.quellix.downloads")

constexpr double failureSeconds = 6;
constexpr double confirmSeconds = 4;
/// How much of a page is searched for its preview picture.
constexpr qsizetype pageLimit = 3 * 1024 * 1024;

const QString& warning()
{
    static const QString symbol = QStringLiteral("exclamationmark.triangle");
    return symbol;
}

QString noYtDlp()
{
    return QStringLiteral("Für diesen Link braucht es yt-dlp: im Terminal «pipx install yt-dlp»");
}

bool webUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

std::optional<QString> executable(const QString& name)
{
    for (const QString& candidate :
         DownloadPlan::toolCandidates(name, QDir::homePath(), qEnvironmentVariable("PATH"))) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

/// The environment of a yt-dlp run: the C locale and a PATH that finds the
/// user's tools.
QStringList ytDlpEnvironment()
{
    // Its progress lines are read.
    QProcessEnvironment environment = Run::environment(Run::Locale::c);
    environment.insert(QStringLiteral("PATH"),
                       DownloadPlan::toolPath(QDir::homePath(), environment.value(QStringLiteral("PATH"))));
    return environment.toStringList();
}

/// Shows a title or progress line of yt-dlp on its item.
void showOnItem(DownloadItem& item, const YtLine& line)
{
    if (line.kind == YtLine::Kind::title) {
        item.setTitle(line.text);
    } else if (line.kind == YtLine::Kind::progress) {
        item.setBytes(line.done);
        std::optional<double> fraction;
        if (line.total)
            fraction = *line.total < 1 ? 0.0 : std::min(1.0, double(line.done) / double(*line.total));
        item.setState(DownloadItem::State::loading(fraction));
    }
}

} // namespace

/// What one yt-dlp run collects from its lines for its exit. Lines come
/// from the reading thread.
struct Downloads::RunLines {
    void take(const YtLine& line)
    {
        std::lock_guard guard(lock);
        if (line.kind == YtLine::Kind::thumbnail)
            thumbnails << line.text;
        else if (line.kind == YtLine::Kind::file)
            lastFile = line.text;
    }

    /// Puts the last file and the pictures into `exit`.
    void fill(Exit& exit)
    {
        std::lock_guard guard(lock);
        exit.lastFile = lastFile;
        // Only web pictures: a file link in yt-dlp's answer is not fetched.
        for (const QString& text : std::as_const(thumbnails))
            if (const QUrl url(text, QUrl::StrictMode); webUrl(url))
                exit.thumbnails << url;
    }

    std::mutex lock;
    std::optional<QString> lastFile;
    QStringList thumbnails;
};

namespace {
Downloads* madeDownloads = nullptr;
} // namespace

Downloads& Downloads::shared()
{
    static auto* instance = madeDownloads = new Downloads;
    return *instance;
}

Downloads* Downloads::sharedIfMade()
{
    return madeDownloads;
}

Downloads::Downloads()
{
    findTools();
}

QString Downloads::folder()
{
    const QString chosen = Prefs::shared().downloadFolder();
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return chosen;
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return xdg.isEmpty() ? QDir::home().filePath(QStringLiteral("Downloads")) : xdg;
}

std::optional<QUrl> Downloads::linkIn(const ClipboardRead& read)
{
    const QMimeData* data = read.data.get();
    if (!data)
        return std::nullopt;
    QString text;
    if (data->hasUrls() && !data->urls().isEmpty())
        text = data->urls().constFirst().toString();
    else if (data->hasText())
        text = data->text();
    if (text.isEmpty())
        return std::nullopt;
    return DownloadPlan::link(text);
}

void Downloads::readClipboardLink(QObject* context, LinkRead done)
{
    ClipboardAccess::shared().readText(context, [done = std::move(done)](const ClipboardRead& read) {
        const std::optional<QUrl> link = linkIn(read);
        if (link)
            done(link, QString());
        else if (read.status != ClipboardRead::Status::read)
            done(std::nullopt, read.notice());
        else
            done(std::nullopt, QStringLiteral("Kein Link in der Zwischenablage"));
    });
}

QString Downloads::freeURL(const QString& path)
{
    return DownloadFiles::freeConvertedPath(path);
}

void Downloads::clearLeftovers()
{
    SignInFiles::sweep();
}

QString Downloads::ytDlpUpgrade() const
{
    if (!m_ytDlp)
        return QStringLiteral("pipx upgrade yt-dlp");
    const QString target = QFileInfo(*m_ytDlp).canonicalFilePath();
    return DownloadPlan::ytDlpUpgradeCommand(*m_ytDlp, target.isEmpty() ? *m_ytDlp : target, QDir::homePath());
}

void Downloads::findTools()
{
    const auto yt = executable(QStringLiteral("yt-dlp"));
    const auto ff = executable(QStringLiteral("ffmpeg"));
    if (yt == m_ytDlp && ff == m_ffmpeg)
        return;
    m_ytDlp = yt;
    m_ffmpeg = ff;
    emit toolsChanged();
}

std::optional<QString> Downloads::ffprobe() const
{
    if (m_ffmpeg) {
        const QFileInfo beside(QFileInfo(*m_ffmpeg).dir().filePath(QStringLiteral("ffprobe")));
        if (beside.isFile() && beside.isExecutable())
            return beside.filePath();
    }
    return executable(QStringLiteral("ffprobe"));
}

// ---- the list -------------------------------------------------------------------

void Downloads::insert(DownloadItem* item, qsizetype at, int limit)
{
    m_items.insert(std::clamp<qsizetype>(at, 0, m_items.size()), item);
    while (m_items.size() > limit)
        release(m_items.takeLast());
    emit itemsChanged();
}

void Downloads::release(DownloadItem* item)
{
    if (!item)
        return;
    if (!item->active()) {
        m_detached.remove(item);
        item->deleteLater();
        return;
    }
    // Work that still runs goes on and ends with its own messages; it stays
    // known here so that switching the module off still stops it.
    m_detached.insert(item);
    connect(item, &DownloadItem::stateChanged, this, [this, item] {
        if (!item->active() && m_detached.remove(item))
            item->deleteLater();
    });
}

DownloadItem* Downloads::start(const QUrl& link, DownloadFormat format)
{
    const LinkKind kind = DownloadPlan::classify(link);
    if (kind.kind == LinkKind::Kind::protectedService) {
        Toasts::show(Toast(QStringLiteral("lock"),
                           QStringLiteral("Kopiergeschützter Dienst (DRM): Quellix lädt hier nichts"), true),
                     failureSeconds);
        return nullptr;
    }
    auto* item = new DownloadItem(link, format, this);
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        DownloadItem* old = m_items.at(i);
        const auto k = old->state().kind;
        if (old->link() == link
            && (k == DownloadItem::State::Kind::failed || k == DownloadItem::State::Kind::cancelled)) {
            m_items.removeAt(i);
            release(old);
        }
    }
    insert(item, 0, maxItems);
    switch (kind.kind) {
    case LinkKind::Kind::platform: platform(item, false); break;
    case LinkKind::Kind::direct: direct(item, link, false); break;
    default: direct(item, link, true); break;
    }
    return item;
}

void Downloads::startFromClipboard(DownloadFormat format)
{
    readClipboardLink(this, [this, format](const std::optional<QUrl>& link, const QString& why) {
        if (link)
            start(*link, format);
        else
            Toasts::show(Toast(QStringLiteral("link"), why, true), confirmSeconds);
        if (Prefs::shared().modules().contains(Module::island))
            IslandController::shared().open(IslandModel::Page::downloads, false, false);
    });
}

void Downloads::finish(DownloadItem* item, const QString& file)
{
    if (!item)
        return;
    item->setState(DownloadItem::State::done(file));
    const QString name = QFileInfo(file).fileName();
    item->setTitle(name);
    Toasts::show(Toast(QStringLiteral("arrow.down.circle"), QStringLiteral("Geladen: ") + name), confirmSeconds);
}

void Downloads::notSafelyStored(const QString& file, const QString& why)
{
    const QFileInfo info(file);
    Toasts::show(Toast(warning(),
                       QStringLiteral("«%1» liegt in «%2», ist aber vielleicht nicht sicher gespeichert: %3")
                           .arg(info.fileName(), info.absolutePath(), why),
                       true),
                 failureSeconds);
}

void Downloads::fail(DownloadItem* item, const QString& message)
{
    item->setState(DownloadItem::State::failed(message));
    Toasts::show(Toast(warning(), message, true), failureSeconds);
}

void Downloads::cancel(DownloadItem* item)
{
    if (!item)
        return;
    const auto action = std::move(item->cancelAction);
    item->cancelAction = nullptr;
    if (action)
        action();
    if (item->active())
        item->setState(DownloadItem::State::cancelled());
}

void Downloads::remove(DownloadItem* item)
{
    if (!item)
        return;
    cancel(item);
    if (m_items.removeAll(item) > 0) {
        release(item);
        emit itemsChanged();
    }
}

void Downloads::clearFinished()
{
    bool changed = false;
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (!m_items.at(i)->active()) {
            release(m_items.takeAt(i));
            changed = true;
        }
    }
    if (changed)
        emit itemsChanged();
}

void Downloads::cancelAll()
{
    QList<QPointer<DownloadItem>> active;
    for (DownloadItem* item : std::as_const(m_items))
        if (item->active())
            active << item;
    for (DownloadItem* item : std::as_const(m_detached))
        if (item->active())
            active << item;
    for (const QPointer<DownloadItem>& item : active) {
        if (!item)
            continue;
        const auto action = std::move(item->cancelAction);
        item->cancelAction = nullptr;
        if (action)
            action();
        if (item && item->active())
            item->setState(DownloadItem::State::cancelled());
    }
}

// ---- direct transfers -------------------------------------------------------------

void Downloads::direct(DownloadItem* item, const QUrl& url, bool fallback)
{
    item->setState(DownloadItem::State::loading());
    QPointer<DownloadItem> weak(item);
    auto* transfer = new DirectTransfer(
        url, folder(),
        [weak](qint64 written, qint64 expected) {
            if (!weak || !weak->active())
                return;
            weak->setBytes(written);
            weak->setState(DownloadItem::State::loading(
                expected < 1 ? std::nullopt : std::optional<double>(std::min(1.0, double(written) / double(expected)))));
        },
        [this, weak, fallback](const DirectTransfer::Outcome& outcome) {
            if (!weak || weak->state().kind == DownloadItem::State::Kind::cancelled)
                return;
            weak->cancelAction = nullptr;
            switch (outcome.kind) {
            case DirectTransfer::Outcome::Kind::file:
                if (!outcome.unsynced.isEmpty())
                    notSafelyStored(outcome.text, outcome.unsynced);
                finish(weak, outcome.text);
                break;
            case DirectTransfer::Outcome::Kind::failed: fail(weak, outcome.text); break;
            case DirectTransfer::Outcome::Kind::notMedia:
                if (fallback)
                    platform(weak, false);
                else
                    fail(weak, QStringLiteral("Unter diesem Link liegt keine Datei"));
                break;
            }
        },
        item);
    QPointer<DirectTransfer> weakTransfer(transfer);
    item->cancelAction = [weakTransfer] {
        if (weakTransfer)
            weakTransfer->cancel();
    };
    transfer->start();
}

void Downloads::loadDirectly(const QUrl& url, const QString& folder, QObject* context,
                             std::function<void(const std::optional<QString>&)> done)
{
    auto* transfer = new DirectTransfer(
        url, folder, {},
        [done](const DirectTransfer::Outcome& outcome) {
            done(outcome.kind == DirectTransfer::Outcome::Kind::file ? std::optional<QString>(outcome.text)
                                                                     : std::nullopt);
        },
        context);
    transfer->start();
}

void Downloads::pageImage(DownloadItem* item, const QString& otherwise)
{
    item->setState(DownloadItem::State::loading());
    const bool notImage = item->format() != DownloadFormat::image;
    QPointer<DownloadItem> weak(item);
    struct Page {
        QByteArray html;
        Http::Call call;
        bool over = false;
    };
    auto page = std::make_shared<Page>();
    const auto conclude = [this, weak, otherwise, notImage](const std::optional<QString>& html) {
        if (!weak || !weak->active())
            return;
        weak->cancelAction = nullptr;
        if (html) {
            if (const auto image = DownloadPlan::pageImage(*html, weak->link())) {
                if (notImage)
                    Toasts::show(Toast(QStringLiteral("photo"), QStringLiteral("Kein Video im Beitrag, Bild geladen")),
                                 confirmSeconds);
                direct(weak, *image, false);
                return;
            }
        }
        fail(weak, otherwise);
    };
    Http::Request request;
    request.url = item->link();
    request.timeoutMs = 20000;
    request.maxBytes = std::numeric_limits<qint64>::max();
    request.piece = [page, conclude](const QByteArray& piece) {
        if (page->over)
            return;
        page->html += piece;
        if (page->html.size() < pageLimit)
            return;
        // The head is what counts: the rest of a huge page is not read.
        page->over = true;
        page->html.truncate(pageLimit);
        page->call.abort();
        const QString text = QStringDecoder(QStringDecoder::Utf8).decode(page->html);
        QMetaObject::invokeMethod(qApp, [conclude, text] { conclude(text); }, Qt::QueuedConnection);
    };
    page->call = Http::send(std::move(request), item, [page, conclude](const Http::Reply& reply) {
        if (page->over)
            return;
        page->over = true;
        if (!reply.success()) {
            conclude(std::nullopt);
            return;
        }
        conclude(QStringDecoder(QStringDecoder::Utf8).decode(page->html));
    });
    item->cancelAction = [page] {
        page->over = true;
        page->call.abort();
    };
}

// ---- yt-dlp -------------------------------------------------------------------

void Downloads::platform(DownloadItem* item, bool asImage)
{
    findTools();
    if (!m_ytDlp) {
        fail(item, noYtDlp());
        return;
    }
    const DownloadFormat format = asImage ? DownloadFormat::image : item->format();
    const AudioFormat audio = Prefs::shared().downloadAudio();
    if (DownloadPlan::needsFFmpeg(format, audio) && !m_ffmpeg) {
        fail(item, QStringLiteral("MP3 braucht ffmpeg: im Terminal «sudo apt install ffmpeg» oder M4A wählen"));
        return;
    }
    item->setState(DownloadItem::State::preparing());
    // The sign-in is read again for every Instagram run: after a restart it
    // is known only once the profile has been read.
    InstagramLogin& login = InstagramLogin::shared();
    if (!DownloadPlan::isInstagram(item->link()) || !login.maySignIn()) {
        run(*m_ytDlp, item, format, audio, std::nullopt);
        return;
    }
    const QString tool = *m_ytDlp;
    QPointer<DownloadItem> weak(item);
    QPointer<Downloads> store(this);
    auto dropped = std::make_shared<bool>(false);
    item->cancelAction = [dropped] { *dropped = true; };
    login.cookieFolder(item, [weak, store, dropped, tool, format, audio](const std::optional<QString>& cookies) {
        if (!weak || !store || *dropped || !weak->active()) {
            if (cookies)
                SignInFiles::removeCookieFolder(*cookies);
            return;
        }
        store->run(tool, weak, format, audio, cookies);
    });
}

void Downloads::run(const QString& tool, DownloadItem* item, DownloadFormat format, AudioFormat audio,
                    const std::optional<QString>& cookieFolder)
{
    // The cookie folder is this run's from here on: it goes on every road out.
    auto dropCookies = qScopeGuard([cookieFolder] {
        if (cookieFolder)
            SignInFiles::removeCookieFolder(*cookieFolder);
    });
    const QString saveFolder = folder();
    // Each run loads into a fresh folder of its own, so that a file of the
    // same name in the save folder is never taken for this run's result.
    const auto runFolder = DownloadFiles::makeRunFolder(saveFolder);
    if (!runFolder) {
        fail(item, DirectTransfer::folderFailure(saveFolder));
        return;
    }
    const std::optional<QString> cookies =
        cookieFolder ? std::optional<QString>(SignInFiles::cookieFile(*cookieFolder)) : std::nullopt;
    const QStringList arguments = DownloadPlan::ytDlpArguments(item->link(), format, audio, *runFolder, m_ffmpeg,
                                                               cookies, Prefs::shared().downloadQuality());
    const auto process = LineProcess::create(tool, arguments, ytDlpEnvironment());
    const auto lines = std::make_shared<RunLines>();
    const Exit start{0, {}, {}, {}, format, *runFolder, saveFolder, cookieFolder.has_value()};
    QString why;
    if (process->run(lineReader(lines, item), exitReader(lines, item, start, cookieFolder), &why)) {
        dropCookies.dismiss(); // the exit removes it now
    } else {
        qCWarning(lcDownloads) << "yt-dlp did not start:" << why;
        DownloadFiles::removeRunFolder(*runFolder);
        fail(item, QStringLiteral("yt-dlp liess sich nicht starten"));
        return;
    }
    item->cancelAction = [process] { process->terminate(); };
}

std::function<void(const QString&)> Downloads::lineReader(std::shared_ptr<RunLines> lines, DownloadItem* item)
{
    return [lines, weak = QPointer<DownloadItem>(item)](const QString& line) {
        const auto parsed = DownloadPlan::parse(line);
        if (!parsed)
            return;
        lines->take(*parsed);
        QMetaObject::invokeMethod(
            qApp, [weak, value = *parsed] {
                if (weak && weak->active())
                    showOnItem(*weak, value);
            },
            Qt::QueuedConnection);
    };
}

std::function<void(int, const QString&)> Downloads::exitReader(std::shared_ptr<RunLines> lines, DownloadItem* item,
                                                              const Exit& start,
                                                              const std::optional<QString>& cookieFolder)
{
    return [lines, weak = QPointer<DownloadItem>(item), store = QPointer<Downloads>(this), start,
            cookieFolder](int status, const QString& errors) {
        // The sign-in's copy goes first, before anything else can fail.
        if (cookieFolder)
            SignInFiles::removeCookieFolder(*cookieFolder);
        Exit exit = start;
        exit.status = status;
        exit.errors = errors;
        lines->fill(exit);
        QMetaObject::invokeMethod(
            qApp, [weak, store, exit] {
                if (!store) {
                    DownloadFiles::removeRunFolder(exit.runFolder);
                    return;
                }
                store->exited(weak, exit);
            },
            Qt::QueuedConnection);
    };
}

void Downloads::exited(DownloadItem* item, const Exit& exit)
{
    // Whatever happens next, what is left in the run folder goes.
    auto cleanup = qScopeGuard([&exit] { DownloadFiles::removeRunFolder(exit.runFolder); });
    if (!item || item->state().kind == DownloadItem::State::Kind::cancelled)
        return;
    item->cancelAction = nullptr;
    if (exit.status == 0 && exit.lastFile && DownloadFiles::isFileIn(*exit.lastFile, exit.runFolder)) {
        // The move waits for the disk (the file's bytes, then the folder):
        // off the main thread, the run folder going after it.
        cleanup.dismiss();
        QPointer<DownloadItem> weak(item);
        DownloadFiles::moveInLater(*exit.lastFile, exit.folder, QFileInfo(*exit.lastFile).fileName(), this,
                                   [this, weak, exit](const std::optional<QString>& saved, const QString& unsynced) {
                                       if (!weak || weak->state().kind == DownloadItem::State::Kind::cancelled)
                                           return;
                                       if (saved && !unsynced.isEmpty())
                                           notSafelyStored(*saved, unsynced);
                                       if (!saved)
                                           fail(weak, DirectTransfer::folderFailure(exit.folder)
                                                          + DirectTransfer::stillAt(*exit.lastFile));
                                       else if (exit.format == DownloadFormat::video)
                                           makePlayable(weak, *saved);
                                       else
                                           finish(weak, *saved);
                                   },
                                   exit.runFolder);
        return;
    }
    if (exit.format == DownloadFormat::image) {
        if (!exit.thumbnails.isEmpty()) {
            images(item, exit.thumbnails);
            return;
        }
        if (exit.status == 0) {
            pageImage(item, QStringLiteral("yt-dlp hat nichts geliefert"));
            return;
        }
    } else {
        if (DownloadPlan::isPictureOnly(exit.errors)) {
            platform(item, true);
            return;
        }
        if (exit.status == 0) {
            fail(item, QStringLiteral("yt-dlp hat nichts geliefert"));
            return;
        }
    }
    QString reason = DownloadPlan::reason(exit.errors, ytDlpUpgrade());
    if (!exit.login && DownloadPlan::mayUsePageImage(exit.format, exit.errors)) {
        pageImage(item, reason);
        return;
    }
    const QString signIn = QStringLiteral(". Anmelden: Einstellungen › Herunterladen › Bei Instagram anmelden");
    // The way to sign in is named only where the sign-in window can open.
    const bool offered = InstagramLogin::shared().unavailable().isEmpty();
    if (exit.login && exit.errors.toLower().contains(QLatin1String("failed to parse json"))) {
        reason = QStringLiteral("Instagram hat die Anmeldung nicht angenommen: Einstellungen › Herunterladen › Neu anmelden");
    } else if (DownloadPlan::isInstagram(item->link())) {
        if (DownloadPlan::needsLogin(exit.errors)) {
            if (exit.login)
                reason += QStringLiteral(". Auch dein Konto sieht diesen Beitrag nicht");
            else if (offered)
                reason += signIn;
        } else if (!exit.login && offered && DownloadPlan::isInstagramStoryLike(item->link())) {
            reason += signIn;
        }
    }
    fail(item, reason);
}

void Downloads::images(DownloadItem* item, const QList<QUrl>& urls)
{
    if (item->format() != DownloadFormat::image)
        Toasts::show(Toast(QStringLiteral("photo"), QStringLiteral("Kein Video im Beitrag, Bild geladen")),
                     confirmSeconds);
    direct(item, urls.constFirst(), false);
    qsizetype position = m_items.indexOf(item);
    if (position < 0)
        position = 0;
    for (qsizetype i = 1; i < urls.size(); ++i) {
        auto* sibling = new DownloadItem(item->link(), DownloadFormat::image, this);
        sibling->setTitle(item->title() + QStringLiteral(" (") + QString::number(i + 1) + QLatin1Char(')'));
        insert(sibling, std::min(position + i, m_items.size()), maxWithPictures);
        direct(sibling, urls.at(i), false);
    }
}

// ---- conversion -------------------------------------------------------------------

void Downloads::makePlayable(DownloadItem* item, const QString& file)
{
    const auto probe = ffprobe();
    if (!m_ffmpeg || !probe) {
        finish(item, file);
        return;
    }
    item->setState(DownloadItem::State::loading());
    const QString ffmpeg = *m_ffmpeg;
    QPointer<DownloadItem> weak(item);
    Run::async(*probe, DownloadPlan::probeArguments(file), 30, Run::Locale::c, this,
               [this, weak, file, ffmpeg, probe](const Run::Result& probed) {
                   if (!weak || weak->state().kind == DownloadItem::State::Kind::cancelled)
                       return;
                   const DownloadPlan::Codecs codecs = DownloadPlan::codecs(probed.status == 0 ? probed.output : QString());
                   if (!DownloadPlan::needsQuickTimeConversion(QFileInfo(file).suffix(), codecs.video)) {
                       finish(weak, file);
                       return;
                   }
                   Toasts::show(Toast(QStringLiteral("film"), QStringLiteral("Wird in MP4 (H.264) umgewandelt …")), 30);
                   const QString temp = QFileInfo(file).dir().filePath(
                       QStringLiteral(".quellix-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                       + QStringLiteral(".mp4"));
                   const bool copyAudio = codecs.audio == QLatin1String("mp4a") || codecs.audio == QLatin1String("aac");
                   Run::async(ffmpeg, DownloadPlan::quickTimeArguments(file, temp, copyAudio), 1800, Run::Locale::user, this,
                              [this, weak, file, temp, probe](const Run::Result& result) {
                                  if (result.status != 0 || !QFileInfo(temp).isFile()) {
                                      converted(weak, file, temp, false);
                                      return;
                                  }
                                  // The result counts only when it holds a video stream.
                                  Run::async(*probe, DownloadPlan::probeArguments(temp), 30, Run::Locale::c, this,
                                             [this, weak, file, temp](const Run::Result& check) {
                                                 const auto out = DownloadPlan::codecs(check.output);
                                                 converted(weak, file, temp,
                                                           check.status == 0 && out.video == QLatin1String("avc1"));
                                             });
                              });
               });
}

void Downloads::converted(DownloadItem* item, const QString& file, const QString& temp, bool ok)
{
    if (!ok || !item || item->state().kind == DownloadItem::State::Kind::cancelled) {
        QFile::remove(temp);
        if (item && item->state().kind != DownloadItem::State::Kind::cancelled)
            finish(item, file);
        return;
    }
    const QFileInfo info(file);
    const QString target = info.dir().filePath(info.completeBaseName() + QStringLiteral(".mp4"));
    QFile::setPermissions(temp, QFileInfo(file).permissions());
    if (target == file) {
        // One step: the converted file takes the name, or the original stays.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) == 0) {
            finish(item, file);
            return;
        }
    } else {
        const QString destination = freeURL(target);
        if (SafeFile::renameNoReplace(temp, destination)) {
            // The original goes only once the converted file's name is on
            // the disk; until then both stay.
            if (SafeFile::syncFolder(info.absolutePath()))
                QFile::remove(file);
            finish(item, destination);
            return;
        }
    }
    QFile::remove(temp);
    finish(item, file);
}
