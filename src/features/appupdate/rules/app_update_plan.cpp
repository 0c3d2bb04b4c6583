#include "features/appupdate/rules/app_update_plan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<AppVersion> AppVersion::parse(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1Char('v')) || rest.startsWith(QLatin1Char('V')))
        rest.remove(0, 1);
    const QStringList pieces = rest.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    AppVersion version;
    for (const QString& piece : pieces) {
        // Only ASCII digits with at most one sign: toLongLong alone would
        // take blanks and other digit scripts.
        qsizetype i = piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (i == piece.size())
            return std::nullopt;
        for (; i < piece.size(); ++i) {
            if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        version.parts << value;
    }
    return version;
}

QString AppVersion::display() const
{
    QStringList texts;
    for (qint64 part : parts)
        texts << QString::number(part);
    return texts.join(QLatin1Char('.'));
}

bool operator<(const AppVersion& a, const AppVersion& b)
{
    const qsizetype n = std::max(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < a.parts.size() ? a.parts[i] : 0;
        const qint64 y = i < b.parts.size() ? b.parts[i] : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

std::optional<GitHubRelease> GitHubRelease::decode(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue tag = root.value(QLatin1String("tag_name"));
    const QJsonValue html = root.value(QLatin1String("html_url"));
    const QJsonValue assets = root.value(QLatin1String("assets"));
    if (!tag.isString() || !html.isString() || !assets.isArray())
        return std::nullopt;
    GitHubRelease release{tag.toString(), html.toString(), {}};
    for (const QJsonValue& value : assets.toArray()) {
        const QJsonObject asset = value.toObject();
        const QJsonValue name = asset.value(QLatin1String("name"));
        const QJsonValue url = asset.value(QLatin1String("browser_download_url"));
        if (!value.isObject() || !name.isString() || !url.isString())
            return std::nullopt;
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        if (!parsed.isValid() || parsed.isEmpty())
            return std::nullopt;
        release.assets << Asset{name.toString(), parsed};
    }
    return release;
}

std::optional<GitHubRelease::Asset> GitHubRelease::zipAsset() const
{
    for (const Asset& asset : assets) {
        if (asset.name.startsWith(QLatin1String("Quellix-")) && asset.name.endsWith(QLatin1String(".zip")) &&
            AppUpdatePlan::isAllowedDownload(asset.browserDownloadURL))
            return asset;
    }
    return std::nullopt;
}

std::optional<GitHubRelease::Asset> GitHubRelease::signatureAsset(const Asset& zip) const
{
    const QString wanted = zip.name + QLatin1String(".minisig");
    for (const Asset& asset : assets) {
        if (asset.name == wanted && AppUpdatePlan::isAllowedDownload(asset.browserDownloadURL))
            return asset;
    }
    return std::nullopt;
}

namespace AppUpdatePlan {

QUrl apiLatest()
{
    static const QUrl url(QStringLiteral("https://api.github.com/repos/") + QLatin1String(repo) +
                          QStringLiteral("/releases/latest"));
    return url;
}

QString zipName(const QString& version) { return QStringLiteral("Quellix-") + version + QStringLiteral(".zip"); }

QString signatureName(const QString& version) { return zipName(version) + QStringLiteral(".minisig"); }

bool isAllowedDownload(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const char* domain : {"github.com", "githubusercontent.com"}) {
        const QLatin1String d(domain);
        if (host == d || host.endsWith(QLatin1Char('.') + d))
            return true;
    }
    return false;
}

std::optional<AppVersion> newestICloud(const QStringList& folderNames)
{
    std::optional<AppVersion> best;
    for (const QString& name : folderNames) {
        const qsizetype at = name.indexOf(QLatin1String("_v"));
        QString text = name;
        if (at >= 0) {
            const QStringList pieces = name.mid(at + 2).split(QLatin1Char('_'), Qt::SkipEmptyParts);
            text = pieces.isEmpty() ? QString() : pieces.first();
        }
        const std::optional<AppVersion> version = AppVersion::parse(text);
        if (version && (!best || *best < *version))
            best = version;
    }
    return best;
}

} // namespace AppUpdatePlan
