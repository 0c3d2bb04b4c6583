#include "features/downloads/rules/download_plan.h"

#include "kit/plain_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace {

const QStringList& protectedHosts()
{
    static const QStringList hosts{
        QStringLiteral("spotify.com"),     QStringLiteral("netflix.com"),  QStringLiteral("disneyplus.com"),
        QStringLiteral("music.apple.com"), QStringLiteral("tv.apple.com"), QStringLiteral("primevideo.com"),
        QStringLiteral("deezer.com"),      QStringLiteral("tidal.com"),    QStringLiteral("max.com"),
        QStringLiteral("hbomax.com"),      QStringLiteral("zattoo.com"),
    };
    return hosts;
}

const QStringList& platformHosts()
{
    static const QStringList hosts{
        QStringLiteral("youtube.com"),    QStringLiteral("youtu.be"),     QStringLiteral("youtube-nocookie.com"),
        QStringLiteral("instagram.com"),  QStringLiteral("instagr.am"),   QStringLiteral("tiktok.com"),
        QStringLiteral("vm.tiktok.com"),  QStringLiteral("vt.tiktok.com"), QStringLiteral("vimeo.com"),
        QStringLiteral("x.com"),          QStringLiteral("twitter.com"),  QStringLiteral("facebook.com"),
        QStringLiteral("fb.watch"),       QStringLiteral("soundcloud.com"), QStringLiteral("twitch.tv"),
        QStringLiteral("dailymotion.com"), QStringLiteral("reddit.com"),  QStringLiteral("redd.it"),
        QStringLiteral("bandcamp.com"),   QStringLiteral("srf.ch"),       QStringLiteral("mixcloud.com"),
        QStringLiteral("threads.net"),    QStringLiteral("pinterest.com"), QStringLiteral("pin.it"),
        QStringLiteral("bsky.app"),       QStringLiteral("linkedin.com"),
    };
    return hosts;
}

const QStringList& instagramHosts()
{
    static const QStringList hosts{QStringLiteral("instagram.com"), QStringLiteral("instagr.am")};
    return hosts;
}

QString pathExtension(const QString& path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : last.mid(dot + 1);
}

/// The longest head of the text on a character boundary that fits in `bytes`.
QString withinBytes(const QString& text, int bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    while (finder.toNextBoundary() != -1) {
        if (text.left(finder.position()).toUtf8().size() > bytes)
            break;
        fits = finder.position();
    }
    return text.left(fits);
}

std::optional<qint64> integer(const QString& field)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(field).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

/// One JSON string as yt-dlp's "j" conversion prints it; nothing for any
/// other text, so a line can never smuggle a second field or line.
std::optional<QString> jsonString(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArrayLiteral("[") + text.toUtf8() + QByteArrayLiteral("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1
        || !doc.array().at(0).isString())
        return std::nullopt;
    return doc.array().at(0).toString();
}

bool containsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles)
        if (text.contains(QLatin1String(needle)))
            return true;
    return false;
}

bool hasAgeWord(const QString& lower)
{
    static const QRegularExpression age(QStringLiteral("\\bage\\b"));
    return age.match(lower).hasMatch();
}

QString percentDecoded(const QByteArray& value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

} // namespace

namespace DownloadPlan {

std::optional<QUrl> link(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if (c.isSpace())
            return std::nullopt;
    if (t.toLower().startsWith(QLatin1String("www.")))
        t.prepend(QStringLiteral("https://"));
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    if (url.host().isEmpty() || !url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    return url;
}

bool host(const QUrl& url, const QStringList& entries)
{
    const QString h = url.host().toLower();
    if (h.isEmpty())
        return false;
    for (const QString& entry : entries)
        if (h == entry || h.endsWith(QLatin1Char('.') + entry))
            return true;
    return false;
}

LinkKind classify(const QUrl& url)
{
    if (host(url, protectedHosts()))
        return LinkKind::protectedService();
    if (host(url, platformHosts()))
        return LinkKind::platform();
    const auto it = extensions().constFind(pathExtension(url.path()).toLower());
    if (it != extensions().constEnd())
        return LinkKind::direct(*it);
    return LinkKind::other();
}

std::optional<DownloadFormat> format(const std::optional<QString>& mime)
{
    if (!mime)
        return std::nullopt;
    const QString m = mime->toLower();
    if (m.startsWith(QLatin1String("image/")))
        return DownloadFormat::image;
    if (m.startsWith(QLatin1String("video/")) || m == QLatin1String("application/vnd.apple.mpegurl"))
        return DownloadFormat::video;
    if (m.startsWith(QLatin1String("audio/")))
        return DownloadFormat::audio;
    return std::nullopt;
}

const QHash<QString, DownloadFormat>& extensions()
{
    static const QHash<QString, DownloadFormat> table = [] {
        QHash<QString, DownloadFormat> t;
        for (const char* e : {"jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "avif", "tif", "tiff", "bmp", "svg"})
            t.insert(QString::fromLatin1(e), DownloadFormat::image);
        for (const char* e : {"mp4", "m4v", "mov", "webm", "mkv", "avi"})
            t.insert(QString::fromLatin1(e), DownloadFormat::video);
        for (const char* e : {"mp3", "m4a", "aac", "wav", "flac", "ogg", "opus", "aiff", "aif"})
            t.insert(QString::fromLatin1(e), DownloadFormat::audio);
        return t;
    }();
    return table;
}

DownloadFormat shownFormat(DownloadFormat chosen, const QUrl& link, const QString& file)
{
    for (const QString& path : {file, link.path()}) {
        const auto it = extensions().constFind(pathExtension(path).toLower());
        if (it != extensions().constEnd())
            return *it;
    }
    return chosen;
}

QString mimeExtension(const QString& mime)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("image/jpeg"), QStringLiteral("jpeg")},
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/heif"), QStringLiteral("heif")},
        {QStringLiteral("image/avif"), QStringLiteral("avif")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("video/x-m4v"), QStringLiteral("m4v")},
        {QStringLiteral("video/quicktime"), QStringLiteral("mov")},
        {QStringLiteral("video/webm"), QStringLiteral("webm")},
        {QStringLiteral("video/x-matroska"), QStringLiteral("mkv")},
        {QStringLiteral("video/x-msvideo"), QStringLiteral("avi")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
        {QStringLiteral("audio/mp4"), QStringLiteral("m4a")},
        {QStringLiteral("audio/x-m4a"), QStringLiteral("m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral("aac")},
        {QStringLiteral("audio/wav"), QStringLiteral("wav")},
        {QStringLiteral("audio/x-wav"), QStringLiteral("wav")},
        {QStringLiteral("audio/flac"), QStringLiteral("flac")},
        {QStringLiteral("audio/ogg"), QStringLiteral("ogg")},
        {QStringLiteral("audio/opus"), QStringLiteral("opus")},
        {QStringLiteral("audio/aiff"), QStringLiteral("aiff")},
        {QStringLiteral("text/html"), QStringLiteral("html")},
        {QStringLiteral("text/plain"), QStringLiteral("txt")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
        {QStringLiteral("application/vnd.apple.mpegurl"), QStringLiteral("m3u8")},
    };
    return table.value(mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower());
}

QString fileName(const std::optional<QString>& suggested, const std::optional<QUrl>& url,
                 const std::optional<QString>& mime)
{
    QString name = suggested ? suggested->trimmed() : QString();
    if (name.isEmpty() || name == QLatin1String("Unknown"))
        name = url ? url->path().section(QLatin1Char('/'), -1) : QString();
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    QString clean;
    for (const char32_t c : name.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        clean += QString::fromUcs4(&c, 1);
    }
    name = clean;
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty() || name == QLatin1String("-"))
        name = QStringLiteral("Download");
    QString extension = pathExtension(name);
    QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    // A name component holds 255 bytes: an "extension" that long is no extension.
    if (extension.toUtf8().size() > 32) {
        base = name;
        extension.clear();
    }
    if (extension.isEmpty() || !extensions().contains(extension.toLower())) {
        if (mime) {
            const QString preferred = mimeExtension(*mime);
            if (!preferred.isEmpty())
                extension = preferred;
        }
    }
    base = withinBytes(PlainText::firstGraphemes(base, 120), 200);
    // Also when one giant character does not fit at all.
    if (base.isEmpty())
        base = QStringLiteral("Download");
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

std::optional<QString> dispositionName(const QByteArray& header)
{
    // Parameters are split at ";" outside quoted strings.
    QList<QPair<QByteArray, QByteArray>> params;
    QByteArray key;
    QByteArray value;
    bool inKey = true;
    bool quoted = false;
    bool wasQuoted = false;
    const auto flush = [&] {
        const QByteArray k = key.trimmed().toLower();
        if (!k.isEmpty() && !inKey)
            params.append({k, wasQuoted ? value : value.trimmed()});
        key.clear();
        value.clear();
        inKey = true;
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header.at(i);
        if (quoted) {
            if (c == '\\' && i + 1 < header.size())
                value += header.at(++i);
            else if (c == '"')
                quoted = false;
            else
                value += c;
        } else if (c == ';') {
            flush();
        } else if (inKey && c == '=') {
            inKey = false;
        } else if (inKey) {
            key += c;
        } else if (c == '"' && value.trimmed().isEmpty()) {
            value.clear();
            quoted = true;
            wasQuoted = true;
        } else {
            value += c;
        }
    }
    flush();
    for (const auto& [k, v] : params) {
        if (k != "filename*")
            continue;
        const qsizetype first = v.indexOf('\'');
        const qsizetype second = first < 0 ? -1 : v.indexOf('\'', first + 1);
        if (second < 0)
            continue;
        const QByteArray charset = v.left(first).toLower();
        const QByteArray encoded = v.mid(second + 1);
        if (charset == "utf-8")
            return percentDecoded(encoded);
        if (charset == "iso-8859-1")
            return QString::fromLatin1(QByteArray::fromPercentEncoding(encoded));
    }
    for (const auto& [k, v] : params)
        if (k == "filename" && !v.isEmpty())
            return QString::fromUtf8(v);
    return std::nullopt;
}

QStringList toolCandidates(const QString& name, const QString& home, const QString& pathVariable)
{
    QStringList out;
    for (const QString& folder : toolPath(home, pathVariable).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << folder + QLatin1Char('/') + name;
    return out;
}

QString toolPath(const QString& home, const QString& pathVariable)
{
    QStringList folders{home + QStringLiteral("/.local/bin")};
    for (const QString& folder : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        // Only absolute folders: a relative entry would follow the working folder.
        if (folder.startsWith(QLatin1Char('/')))
            folders << folder;
    folders << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin");
    folders.removeDuplicates();
    return folders.join(QLatin1Char(':'));
}

QStringList ytDlpArguments(const QUrl& url, DownloadFormat format, AudioFormat audio, const QString& folder,
                           const std::optional<QString>& ffmpeg, const std::optional<QString>& cookies,
                           VideoQuality quality)
{
    QStringList a{QStringLiteral("--ignore-config"), QStringLiteral("--no-playlist"), QStringLiteral("--newline"),
                  QStringLiteral("--no-mtime")};
    if (ffmpeg)
        a << QStringLiteral("--ffmpeg-location") << *ffmpeg;
    const auto tail = [&] {
        if (cookies)
            a << QStringLiteral("--cookies") << *cookies;
        a << QStringLiteral("--") << QString::fromUtf8(url.toEncoded());
    };
    switch (format) {
    case DownloadFormat::image:
        a << QStringLiteral("--ignore-no-formats-error") << QStringLiteral("--skip-download") << QStringLiteral("--print")
          << QStringLiteral("qxthumb|%(thumbnail)j") << QStringLiteral("--print") << QStringLiteral("qxtitle|%(title)j");
        tail();
        return a;
    case DownloadFormat::audio:
        if (ffmpeg)
            a << QStringLiteral("-f") << QStringLiteral("ba/b") << QStringLiteral("-x") << QStringLiteral("--audio-format")
              << RawEnum::rawValue(audio) << QStringLiteral("--audio-quality") << QStringLiteral("0");
        else
            a << QStringLiteral("-f") << QStringLiteral("ba[ext=m4a]/ba");
        break;
    case DownloadFormat::video:
        if (ffmpeg) {
            a << QStringLiteral("-f")
              << (quality == VideoQuality::uhd
                      ? QStringLiteral("bv*[height>1080]+ba/bv*[vcodec^=avc1]+ba[ext=m4a]/bv*[vcodec^=avc1]+ba/"
                                       "b[vcodec^=avc1]/bv*+ba/b")
                      : QStringLiteral("bv*[vcodec^=avc1]+ba[ext=m4a]/bv*[vcodec^=avc1]+ba/b[vcodec^=avc1]/bv*+ba/b"))
              << QStringLiteral("--merge-output-format") << QStringLiteral("mp4");
        } else {
            a << QStringLiteral("-f") << QStringLiteral("b[ext=mp4]/b");
        }
        if (const std::optional<int> height = maxHeight(quality))
            a << QStringLiteral("-S") << QStringLiteral("res:%1").arg(*height);
        break;
    }
    a << QStringLiteral("-o") << folder + QStringLiteral("/%(title).120B.%(ext)s") << QStringLiteral("--progress")
      << QStringLiteral("--progress-template")
      << QStringLiteral("download:qx|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
                        "%(progress.total_bytes_estimate)s")
      << QStringLiteral("--print") << QStringLiteral("before_dl:qxtitle|%(title)j") << QStringLiteral("--print")
      << QStringLiteral("after_move:qxfile|%(filepath)j");
    tail();
    return a;
}

std::optional<YtLine> parse(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() < 2)
        return std::nullopt;
    const QString& head = fields.at(0);
    const QString rest = line.mid(head.size() + 1);
    if (head == QLatin1String("qx")) {
        if (fields.size() != 4)
            return std::nullopt;
        const auto done = integer(fields.at(1));
        if (!done)
            return std::nullopt;
        if (const auto total = integer(fields.at(2)))
            return YtLine::progress(*done, total);
        bool ok = false;
        const double estimate = fields.at(3).toDouble(&ok);
        // Not finite or beyond 64 bits counts as an unknown total.
        if (ok && std::isfinite(estimate) && std::fabs(estimate) < 9.2e18)
            return YtLine::progress(*done, qint64(std::trunc(estimate)));
        return YtLine::progress(*done, std::nullopt);
    }
    const bool title = head == QLatin1String("qxtitle");
    const bool file = head == QLatin1String("qxfile");
    const bool thumb = head == QLatin1String("qxthumb");
    if (!title && !file && !thumb)
        return std::nullopt;
    const std::optional<QString> text = jsonString(rest);
    if (!text)
        return std::nullopt;
    if (file)
        return YtLine::file(*text);
    if (*text == QLatin1String("NA"))
        return std::nullopt;
    return title ? YtLine::title(*text) : YtLine::thumbnail(*text);
}

bool needsFFmpeg(DownloadFormat format, AudioFormat audio)
{
    return format == DownloadFormat::audio && audio == AudioFormat::mp3;
}

bool needsQuickTimeConversion(const QString& fileExtension, const std::optional<QString>& videoCodec)
{
    static const QStringList playable{QStringLiteral("avc1"), QStringLiteral("avc3"), QStringLiteral("hvc1")};
    const QString e = fileExtension.toLower();
    if (e == QLatin1String("webm") || e == QLatin1String("mkv"))
        return true;
    if ((e != QLatin1String("mp4") && e != QLatin1String("m4v") && e != QLatin1String("mov")) || !videoCodec)
        return false;
    return !playable.contains(videoCodec->toLower());
}

QStringList quickTimeArguments(const QString& input, const QString& output, bool copyAudio)
{
    QStringList a{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-i"), input, QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-map"),
                  QStringLiteral("0:a:0?"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("20"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), QStringLiteral("-tag:v"), QStringLiteral("avc1")};
    if (copyAudio)
        a << QStringLiteral("-c:a") << QStringLiteral("copy");
    else
        a << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
    a << QStringLiteral("-movflags") << QStringLiteral("+faststart") << output;
    return a;
}

QStringList probeArguments(const QString& file)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type,codec_name,codec_tag_string"), QStringLiteral("-of"),
            QStringLiteral("compact=p=0"), QStringLiteral("--"), file};
}

Codecs codecs(const QString& probeOutput)
{
    static const QHash<QString, QString> byName{
        {QStringLiteral("h264"), QStringLiteral("avc1")}, {QStringLiteral("hevc"), QStringLiteral("hev1")},
        {QStringLiteral("vp9"), QStringLiteral("vp09")},  {QStringLiteral("vp8"), QStringLiteral("vp08")},
        {QStringLiteral("av1"), QStringLiteral("av01")},  {QStringLiteral("aac"), QStringLiteral("mp4a")},
        {QStringLiteral("opus"), QStringLiteral("opus")}, {QStringLiteral("mp3"), QStringLiteral(".mp3")},
        {QStringLiteral("vorbis"), QStringLiteral("vorb")}, {QStringLiteral("flac"), QStringLiteral("fLaC")},
    };
    static const QRegularExpression fourCC(QStringLiteral("^[\\x20-\\x7e]{4}$"));
    Codecs out;
    for (const QString& line : probeOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QHash<QString, QString> fields;
        for (const QString& pair : line.trimmed().split(QLatin1Char('|')))
            fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const QString tag = fields.value(QStringLiteral("codec_tag_string"));
        QString code = fourCC.match(tag).hasMatch() && !tag.startsWith(QLatin1Char('['))
            ? tag
            : byName.value(fields.value(QStringLiteral("codec_name")), fields.value(QStringLiteral("codec_name")));
        code = code.trimmed();
        if (code.isEmpty())
            continue;
        const QString type = fields.value(QStringLiteral("codec_type"));
        if (type == QLatin1String("video") && !out.video)
            out.video = code;
        else if (type == QLatin1String("audio") && !out.audio)
            out.audio = code;
    }
    return out;
}

QString ytDlpUpgradeCommand(const QString& path, const QString& target, const QString& home)
{
    const auto under = [&](const QString& folder) {
        return path.startsWith(folder) || target.startsWith(folder);
    };
    if (target.contains(QLatin1String("/pipx/venvs/")) || path.contains(QLatin1String("/pipx/")))
        return QStringLiteral("pipx upgrade yt-dlp");
    if (under(QStringLiteral("/snap/")))
        return QStringLiteral("sudo snap refresh yt-dlp");
    // What the package manager installed lives in the system's own folders.
    if (under(QStringLiteral("/usr/bin/")) || under(QStringLiteral("/bin/")) || under(QStringLiteral("/usr/share/")))
        return QStringLiteral("sudo apt install --only-upgrade yt-dlp");
    if (!home.isEmpty() && under(home + QStringLiteral("/.local/")))
        return QStringLiteral("python3 -m pip install --user -U yt-dlp");
    // A copy of its own release (in /usr/local/bin, ~/bin …) updates itself.
    return QStringLiteral("yt-dlp -U");
}

QString reason(const QString& error, const QString& upgrade)
{
    const QString t = error.toLower();
    if (t.contains(QLatin1String("drm")))
        return QStringLiteral("Kopiergeschützt (DRM), lässt sich nicht laden");
    if (containsAny(t, {"isn't available to everyone", "certain audiences", "restricted", "inappropriate"})
        || hasAgeWord(t))
        return QStringLiteral("Nur mit Anmeldung sichtbar (Altersgrenze oder eingeschränktes Publikum)");
    if (t.contains(QLatin1String("unsupported url")))
        return QStringLiteral("Diesen Link kennt yt-dlp nicht");
    if (t.contains(QLatin1String("private")))
        return QStringLiteral("Privater Inhalt, nicht öffentlich");
    if (containsAny(t, {"sign in", "login", "log in", "cookies", "empty media response"}))
        return QStringLiteral("Nur mit Anmeldung sichtbar");
    if (containsAny(t, {"javascript runtime", "deno"}))
        return QStringLiteral("yt-dlp braucht Deno: Anleitung auf deno.com");
    if (t.contains(QLatin1String("ffmpeg")))
        return QStringLiteral("Dafür braucht yt-dlp ffmpeg: im Terminal «sudo apt install ffmpeg»");
    if (t.contains(QLatin1String("no video in this post")))
        return QStringLiteral("Kein Video in diesem Beitrag");
    if (containsAny(t, {"no video formats", "requested format is not available"}))
        return QStringLiteral("In diesem Format nicht verfügbar");
    if (containsAny(t, {"http error 404", "not found"}))
        return QStringLiteral("Nicht gefunden (404)");
    if (containsAny(t, {"unable to download", "timed out", "network"}))
        return QStringLiteral("Keine Verbindung zum Server");
    const QStringList lines = error.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines.at(i).startsWith(QLatin1String("ERROR:")))
            continue;
        QString message = lines.at(i).mid(6);
        while (!message.isEmpty() && (message.front() == QLatin1Char(' ') || message.front() == QLatin1Char('\t')))
            message.remove(0, 1);
        while (!message.isEmpty() && (message.back() == QLatin1Char(' ') || message.back() == QLatin1Char('\t')))
            message.chop(1);
        if (message.size() > 90)
            message = message.left(89) + QStringLiteral("…");
        return message;
    }
    return QStringLiteral("yt-dlp ist gescheitert. Vielleicht hilft «") + upgrade + QStringLiteral("»");
}

std::optional<QUrl> pageImage(const QString& html, const QUrl& base)
{
    static const QRegularExpression metaTag(QStringLiteral("<meta\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(QStringLiteral("([A-Za-z:-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    QHash<QString, QString> found;
    auto tags = metaTag.globalMatch(html);
    while (tags.hasNext()) {
        const QString tag = tags.next().captured(0);
        std::optional<QString> key;
        std::optional<QString> value;
        auto attrs = attribute.globalMatch(tag);
        while (attrs.hasNext()) {
            const auto m = attrs.next();
            const QString name = m.captured(1).toLower();
            const QString v = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
            if (name == QLatin1String("property") || name == QLatin1String("name"))
                key = v.toLower();
            else if (name == QLatin1String("content"))
                value = v;
        }
        if (key && value && !found.contains(*key))
            found.insert(*key, *value);
    }
    for (const char* key : {"og:image:secure_url", "og:image", "og:image:url", "twitter:image", "twitter:image:src"}) {
        const auto it = found.constFind(QString::fromLatin1(key));
        if (it == found.constEnd())
            continue;
        const QString text = decodeEntities(*it).trimmed();
        if (text.isEmpty())
            continue;
        const QUrl relative(text);
        if (!relative.isValid())
            continue;
        const QUrl resolved = base.resolved(relative);
        const QString scheme = resolved.scheme().toLower();
        if (resolved.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            return resolved;
    }
    return std::nullopt;
}

QString decodeEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, amp - i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), amp + 1);
        if (semi < 0 || semi - amp > 10) {
            out += QLatin1Char('&');
            i = amp + 1;
            continue;
        }
        const QString name = text.mid(amp + 1, semi - amp - 1);
        std::optional<QString> replacement;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const QString digits = name.mid(hex ? 2 : 1);
            static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
            static const QRegularExpression decDigits(QStringLiteral("^[0-9]+$"));
            bool ok = !digits.isEmpty() && (hex ? hexDigits : decDigits).match(digits).hasMatch();
            const quint32 code = ok ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
            if (ok && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            const QString lower = name.toLower();
            if (lower == QLatin1String("amp"))
                replacement = QStringLiteral("&");
            else if (lower == QLatin1String("quot"))
                replacement = QStringLiteral("\"");
            else if (lower == QLatin1String("apos"))
                replacement = QStringLiteral("'");
        }
        if (replacement) {
            out += *replacement;
            i = semi + 1;
        } else {
            out += QLatin1Char('&');
            i = amp + 1;
        }
    }
    return out;
}

bool ytDlpOutdated(const QString& version, const QDate& today)
{
    static const QRegularExpression dated(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})"));
    const auto m = dated.match(version.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate released(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return released.isValid() && released.addYears(1) < today;
}

QString formatName(DownloadFormat format)
{
    switch (format) {
    case DownloadFormat::video: return QStringLiteral("Video");
    case DownloadFormat::audio: return QStringLiteral("Audio");
    case DownloadFormat::image: return QStringLiteral("Bild");
    }
    return {};
}

Hint hint(const QString& text, DownloadFormat format, bool hasYtDlp, bool hasFFmpeg, bool signedIn,
          const QString& folderName)
{
    QString blank = text;
    while (!blank.isEmpty() && (blank.front() == QLatin1Char(' ') || blank.front() == QLatin1Char('\t')))
        blank.remove(0, 1);
    while (!blank.isEmpty() && (blank.back() == QLatin1Char(' ') || blank.back() == QLatin1Char('\t')))
        blank.chop(1);
    if (blank.isEmpty())
        return {QStringLiteral("Direkte Links auf Bilder, Videos und Musik. YouTube, Instagram, Vimeo & Co. mit yt-dlp."),
                false};
    const auto url = link(text);
    if (!url)
        return {QStringLiteral("Das ist kein Web-Link (https://…)."), true};
    const LinkKind kind = classify(*url);
    const QString suffix = isInstagram(*url) && signedIn ? QStringLiteral(" Mit deinem Login.") : QString();
    switch (kind.kind) {
    case LinkKind::Kind::protectedService:
        return {QStringLiteral("Dieser Dienst schützt seine Inhalte (DRM). Hier lädt Quellix nichts."), true};
    case LinkKind::Kind::other: return {QStringLiteral("Ist es keine Datei, versucht Quellix es mit yt-dlp."), false};
    case LinkKind::Kind::direct:
        if (kind.format == format)
            return {QStringLiteral("Datei-Link, wird direkt geladen."), false};
        return {QStringLiteral("Datei-Link (") + formatName(kind.format) + QStringLiteral("), wird so geladen, wie er ist."),
                false};
    case LinkKind::Kind::platform:
        if (!hasYtDlp)
            return {QStringLiteral("Für diese Seite braucht es yt-dlp: im Terminal «pipx install yt-dlp»."), true};
        if (format == DownloadFormat::image)
            return {QStringLiteral("Lädt die Bilder des Beitrags (Karussell: alle).") + suffix, false};
        if (hasFFmpeg)
            return {QStringLiteral("Lädt mit yt-dlp nach «") + folderName + QStringLiteral("».") + suffix, false};
        return {QStringLiteral("Ohne ffmpeg nur eine Datei in mittlerer Qualität («sudo apt install ffmpeg» für mehr).")
                    + suffix,
                false};
    }
    return {};
}

QString netscapeCookies(const QList<Cookie>& cookies)
{
    QStringList lines{QStringLiteral("# Netscape HTTP Cookie File")};
    const auto broken = [](const QString& s) {
        return s.contains(QLatin1Char('\t')) || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    for (const Cookie& c : cookies) {
        if (c.domain.isEmpty() || c.name.isEmpty() || broken(c.domain) || broken(c.path) || broken(c.name)
            || broken(c.value))
            continue;
        lines << QStringList{c.domain,
                             c.domain.startsWith(QLatin1Char('.')) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                             c.path.isEmpty() ? QStringLiteral("/") : c.path,
                             c.secure ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                             c.expires ? QString::number(c.expires->toSecsSinceEpoch()) : QStringLiteral("0"),
                             c.name,
                             c.value}
                     .join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool hasSession(const QList<Cookie>& cookies, const QDateTime& now)
{
    for (const Cookie& c : cookies)
        if (c.name == QLatin1String("sessionid") && !c.value.isEmpty() && (!c.expires || *c.expires > now))
            return true;
    return false;
}

bool isInstagramCookieDomain(const QString& domain)
{
    QString d = domain.toLower();
    if (d.startsWith(QLatin1Char('.')))
        d.remove(0, 1);
    return d == QLatin1String("instagram.com") || d.endsWith(QLatin1String(".instagram.com"));
}

bool isInstagram(const QUrl& url)
{
    return host(url, instagramHosts());
}

bool isInstagramStoryLike(const QUrl& url)
{
    if (!isInstagram(url))
        return false;
    const QString path = url.path().toLower();
    for (const char* marker : {"/stories/", "/reel/", "/reels/", "/s/", "/highlights/"})
        if (path.contains(QLatin1String(marker)))
            return true;
    return false;
}

bool needsLogin(const QString& error)
{
    const QString t = error.toLower();
    return containsAny(t, {"private", "sign in", "login", "log in", "cookies", "isn't available to everyone",
                           "certain audiences", "restricted", "inappropriate", "empty media response"})
        || hasAgeWord(t);
}

bool isPictureOnly(const QString& error)
{
    const QString t = error.toLower();
    return t.contains(QLatin1String("no video formats")) || t.contains(QLatin1String("there is no video in this post"));
}

bool mayUsePageImage(DownloadFormat format, const QString& error)
{
    if (error.toLower().contains(QLatin1String("drm")) || needsLogin(error))
        return false;
    return format == DownloadFormat::image || isPictureOnly(error);
}

} // namespace DownloadPlan
