#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The repository and branch of a folder, read from the repository's own
/// files; git itself is never started. The file system is handed in, so the
/// rules stay pure; any thread.
namespace GitHead {

/// Whether a file or folder exists at the path.
using FileExists = std::function<bool(const QString& path)>;
/// The bytes of a small regular file; nothing for a folder, a missing or
/// unreadable file, or anything that is no small regular file.
using ReadFile = std::function<std::optional<QByteArray>(const QString& path)>;

/// The nearest folder at or above `from` (cleaned of "..", "." and doubled
/// separators; "~" must already be expanded) that holds ".git", a folder or a
/// file; "/" itself is never tested. Nothing outside any repository.
std::optional<QString> repositoryRoot(const QString& from, const FileExists& fileExists);

/// The branch of the repository at `root`: HEAD in ".git", or, when ".git" is
/// a file ("gitdir: …", a linked worktree or a submodule), HEAD in the folder
/// it names (relative to the root unless absolute).
std::optional<QString> branch(const QString& root, const ReadFile& readFile);

/// The branch name of a HEAD text's first line ("ref: refs/heads/NAME"), or the first 7
/// digits of a detached commit id (more than 6 hexadecimal digits); nothing
/// for anything else, a remote reference among them.
std::optional<QString> branch(const QByteArray& headText);

} // namespace GitHead

QUELLIX_EXPORT_END
