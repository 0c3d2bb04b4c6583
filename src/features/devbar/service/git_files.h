#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The file system behind the git rules: a folder an outside program named
/// is read carefully. Any thread.
namespace GitFiles {

/// Whether anything exists at the path.
bool exists(const QString& path);
/// A regular file of at most 4 KiB, opened without waiting (a named pipe in
/// its place never blocks); nothing for anything else.
std::optional<QByteArray> readSmall(const QString& path);

/// The repository root above `folder` ("~" expanded), on the real file system.
std::optional<QString> repositoryRoot(const QString& folder);
/// The branch of the repository at `root`, on the real file system.
std::optional<QString> branch(const QString& root);

} // namespace GitFiles

QUELLIX_EXPORT_END
