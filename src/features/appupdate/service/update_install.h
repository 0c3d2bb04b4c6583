#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The steps of an update after the download, on the files alone: check the
/// signature, unpack, find and identify the new folder, try it, and swap it
/// with the installed one. Blocking; any thread but the main one.
namespace UpdateInstall {

enum class Failure { badURL, unpack, missingApp, wrongApp, unsignedApp, noStart };

/// The German sentence the user reads.
QString description(Failure failure);

inline constexpr qint64 maxArchiveBytes = 512LL * 1024 * 1024;
inline constexpr qint64 maxUnpackedBytes = 1024LL * 1024 * 1024;
inline constexpr int maxEntries = 20000;

/// "<temp>/Quellix-update-<UUID>", created (0700); nothing on failure.
std::optional<QString> makeWorkFolder(QString* error);

/// Unpacks a ZIP archive into the empty folder `out`: regular files and
/// folders only (no links, devices, absolute names or ".."), within the caps.
bool unpack(const QString& zip, const QString& out);

/// The folder "Quellix" at most three levels below `folder`, without
/// following links; empty when there is none.
QString findApp(const QString& folder);

struct Outcome {
    /// Where the old copy now lies (".Quellix-old-<UUID>" beside the install).
    QString backup;
    /// The sentence for the user when the update failed; empty on success.
    QString message;
};

/// Everything from the signature to the swap. `zip` and `signature` lie in
/// the work folder `work`; `root` is the installed folder. On failure the
/// installed folder is as it was and nothing is left beside it.
Outcome install(const QString& zip, const QByteArray& signature, const QString& publicKey, const QString& work,
                const QString& root);

/// Swaps two folders in one step (renameat2 RENAME_EXCHANGE); false with
/// errno set when the file system cannot.
bool exchange(const QString& a, const QString& b);

/// The old copies a finished update left beside `root`.
QStringList leftBackups(const QString& root);

} // namespace UpdateInstall

QUELLIX_EXPORT_END
