#pragma once

#include "kit/export.h"

#include "kit/audio_format.h"
#include "kit/raw_enum.h"
#include "kit/video_quality.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

QUELLIX_EXPORT_BEGIN

/// What the user wants to get from a link.
enum class DownloadFormat { video, audio, image };

template <>
struct RawNames<DownloadFormat> {
    static constexpr std::array<const char*, 3> names{"video", "audio", "image"};
};

/// How a link is loaded.
struct LinkKind {
    enum class Kind { direct, platform, protectedService, other };
    Kind kind = Kind::other;
    /// Only for `direct`: the kind of media the path names.
    DownloadFormat format = DownloadFormat::video;

    static LinkKind direct(DownloadFormat f) { return {Kind::direct, f}; }
    static LinkKind platform() { return {Kind::platform, DownloadFormat::video}; }
    static LinkKind protectedService() { return {Kind::protectedService, DownloadFormat::video}; }
    static LinkKind other() { return {Kind::other, DownloadFormat::video}; }
    friend bool operator==(const LinkKind& a, const LinkKind& b)
    {
        return a.kind == b.kind && (a.kind != Kind::direct || a.format == b.format);
    }
};

/// One recognised line of yt-dlp's output.
struct YtLine {
    enum class Kind { progress, title, file, thumbnail };
    Kind kind = Kind::progress;
    qint64 done = 0;
    std::optional<qint64> total;
    /// The title, file path or picture address.
    QString text;

    static YtLine progress(qint64 done, std::optional<qint64> total) { return {Kind::progress, done, total, {}}; }
    static YtLine title(QString t) { return {Kind::title, 0, std::nullopt, std::move(t)}; }
    static YtLine file(QString t) { return {Kind::file, 0, std::nullopt, std::move(t)}; }
    static YtLine thumbnail(QString t) { return {Kind::thumbnail, 0, std::nullopt, std::move(t)}; }
    friend bool operator==(const YtLine&, const YtLine&) = default;
};

/// The rules of media downloads: which links load how, the names of the
/// files, the argument lists of yt-dlp and ffmpeg, yt-dlp's line protocol,
/// its failure reasons, a page's preview picture and the sign-in cookies.
/// Pure; any thread.
namespace DownloadPlan {

// ---- links ------------------------------------------------------------------

/// A pasted text as a web link (http or https with a dotted host), or nothing.
std::optional<QUrl> link(const QString& text);
/// Whether the link's host is one of the entries or below one of them.
bool host(const QUrl& url, const QStringList& entries);
LinkKind classify(const QUrl& url);
/// The kind of media a MIME type names, or nothing.
std::optional<DownloadFormat> format(const std::optional<QString>& mime);
/// The media extensions and their kinds (lower case).
const QHash<QString, DownloadFormat>& extensions();
/// The usual file extension of a MIME type, or empty when there is none.
QString mimeExtension(const QString& mime);
/// The kind of file a download's row stands for: the file's own by its
/// name once there is one (empty before), else that of the link's file
/// name, else the format the user chose.
DownloadFormat shownFormat(DownloadFormat chosen, const QUrl& link, const QString& file);
/// A safe file name (one component, no "/", no control characters, no
/// leading ".", at most 255 bytes), never empty.
QString fileName(const std::optional<QString>& suggested, const std::optional<QUrl>& url,
                 const std::optional<QString>& mime);
/// The file name a Content-Disposition header suggests (filename* first,
/// then filename), or nothing.
std::optional<QString> dispositionName(const QByteArray& header);

// ---- tools ------------------------------------------------------------------

/// Where a tool is looked for, in order: ~/.local/bin, each folder of
/// `pathVariable`, /usr/local/bin, /usr/bin (no repeats).
QStringList toolCandidates(const QString& name, const QString& home, const QString& pathVariable);
/// The PATH of every yt-dlp run: the same folders, joined with ":".
QString toolPath(const QString& home, const QString& pathVariable);

// ---- arguments and lines ----------------------------------------------------

QStringList ytDlpArguments(const QUrl& url, DownloadFormat format, AudioFormat audio, const QString& folder,
                           const std::optional<QString>& ffmpeg, const std::optional<QString>& cookies,
                           VideoQuality quality);
std::optional<YtLine> parse(const QString& line);
bool needsFFmpeg(DownloadFormat format, AudioFormat audio);
bool needsQuickTimeConversion(const QString& fileExtension, const std::optional<QString>& videoCodec);
QStringList quickTimeArguments(const QString& input, const QString& output, bool copyAudio);
/// ffprobe's arguments that list the streams of a file.
QStringList probeArguments(const QString& file);
/// The four-character codes of the first video and the first audio stream
/// in ffprobe's answer to probeArguments().
struct Codecs {
    std::optional<QString> video;
    std::optional<QString> audio;
};
Codecs codecs(const QString& probeOutput);
/// yt-dlp's error output as a short German reason; where it names none,
/// the advice to bring yt-dlp up to date with `upgrade` (the command).
QString reason(const QString& error, const QString& upgrade = QStringLiteral("pipx upgrade yt-dlp"));

/// The command that brings yt-dlp up to date the way it was installed,
/// judged by where it lives: `path` as found on the search path, `target`
/// where its links lead (the same when it is no link), `home` the user's
/// home folder. pipx, the distribution's package (apt), a snap, pip for the
/// user, else yt-dlp's own updater.
QString ytDlpUpgradeCommand(const QString& path, const QString& target, const QString& home);
/// The preview picture a page announces, resolved against the page.
std::optional<QUrl> pageImage(const QString& html, const QUrl& base);
/// HTML character references replaced (numeric ones, amp, quot, apos).
QString decodeEntities(const QString& text);

/// Whether a yt-dlp version ("2023.03.04", also with a fourth part) is more
/// than a year older than `today`: platforms change, so it may fail.
bool ytDlpOutdated(const QString& version, const QDate& today);

// ---- the download page ------------------------------------------------------

/// "Video", "Audio", "Bild".
QString formatName(DownloadFormat format);
struct Hint {
    QString text;
    bool warm = false;
    friend bool operator==(const Hint&, const Hint&) = default;
};
/// The line under the format chips for the field's text.
Hint hint(const QString& text, DownloadFormat format, bool hasYtDlp, bool hasFFmpeg, bool signedIn,
          const QString& folderName);

// ---- sign-in ----------------------------------------------------------------

struct Cookie {
    QString domain;
    QString path;
    bool secure = false;
    std::optional<QDateTime> expires;
    QString name;
    QString value;
    friend bool operator==(const Cookie&, const Cookie&) = default;
};

QString netscapeCookies(const QList<Cookie>& cookies);
bool hasSession(const QList<Cookie>& cookies, const QDateTime& now);
/// Whether a cookie of that domain is Instagram's own ("evilinstagram.com" is not).
bool isInstagramCookieDomain(const QString& domain);
bool isInstagram(const QUrl& url);
bool isInstagramStoryLike(const QUrl& url);
bool needsLogin(const QString& error);
bool isPictureOnly(const QString& error);
bool mayUsePageImage(DownloadFormat format, const QString& error);

} // namespace DownloadPlan

/// The largest video height a quality asks for; none for `standard`.
constexpr std::optional<int> maxHeight(VideoQuality quality)
{
    switch (quality) {
    case VideoQuality::standard: return std::nullopt;
    case VideoQuality::uhd: return 2160;
    case VideoQuality::hd720: return 720;
    case VideoQuality::small: return 480;
    }
    return std::nullopt;
}

QUELLIX_EXPORT_END
