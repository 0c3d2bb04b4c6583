#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A release version: numeric components, most significant first. Equality
/// is per component (1.2 and 1.2.0 differ); ordering fills missing trailing
/// components with 0. Pure; any thread.
struct AppVersion {
    QList<qint64> parts;

    /// "v1.4.2" or "1.4.2" (white space around it allowed) to its parts;
    /// nothing when any component is no decimal number or none is left.
    static std::optional<AppVersion> parse(const QString& text);
    /// "1.4.2", without prefix.
    QString display() const;

    friend bool operator==(const AppVersion&, const AppVersion&) = default;
    friend QUELLIX_EXPORT bool operator<(const AppVersion& a, const AppVersion& b);
    friend bool operator>(const AppVersion& a, const AppVersion& b) { return b < a; }
    friend bool operator<=(const AppVersion& a, const AppVersion& b) { return !(b < a); }
    friend bool operator>=(const AppVersion& a, const AppVersion& b) { return !(a < b); }
};

/// The latest-release document of the release feed. Pure; any thread.
struct GitHubRelease {
    struct Asset {
        QString name;
        QUrl browserDownloadURL;
    };
    QString tagName;
    QString htmlURL;
    QList<Asset> assets;

    /// Nothing when a required key is missing or has the wrong type.
    static std::optional<GitHubRelease> decode(const QByteArray& json);

    std::optional<AppVersion> version() const { return AppVersion::parse(tagName); }
    /// The first "Quellix-….zip" whose address may be downloaded.
    std::optional<Asset> zipAsset() const;
    /// The detached signature of `zip`: the asset named like it plus
    /// ".minisig" on a trusted address.
    std::optional<Asset> signatureAsset(const Asset& zip) const;
};

/// Constants and rules of the self-updater. Pure; any thread.
namespace AppUpdatePlan {

inline constexpr auto repo = "Tarnwick/Quellix";
/// The release feed asked by default (the setting "app.updateFeed").
QUrl apiLatest();
/// "Quellix-2.0.zip" for "2.0".
QString zipName(const QString& version);
/// "Quellix-2.0.zip.minisig".
QString signatureName(const QString& version);
/// https only, on GitHub's web or user-content domain or a subdomain, and
/// without user name or password.
bool isAllowedDownload(const QUrl& url);
/// The greatest version named by release folders ("Quellix_v1.4.2_final"),
/// the first of equal ones.
std::optional<AppVersion> newestICloud(const QStringList& folderNames);

} // namespace AppUpdatePlan

QUELLIX_EXPORT_END
