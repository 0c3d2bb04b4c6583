#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the desktop's clipboard formats mean to the history: which offers
/// are never recorded, which format of an offer is read, and the file lists
/// of file managers. Pure; any thread.
namespace ClipboardFormats {

/// Marks the program's own writes (typed text): never recorded.
inline constexpr char transientMarker[] = "application/x-quellix-transient";
/// Password managers mark secrets with this format holding "secret".
inline constexpr char passwordHint[] = "x-kde-passwordManagerHint";
inline constexpr char uriList[] = "text/uri-list";
inline constexpr char gnomeFiles[] = "x-special/gnome-copied-files";
inline constexpr char png[] = "image/png";

/// Caps on what one offer may cost, checked before anything is decoded.
inline constexpr qint64 maxTextBytes = 8 * 1024 * 1024;
inline constexpr qint64 maxImageBytes = 64 * 1024 * 1024;
/// The most files one entry keeps.
inline constexpr int maxFiles = 10000;

/// The offer carries a marker that keeps it out of the history by its
/// formats alone (transient, concealed or generated content).
bool markedByFormat(const QStringList& formats);
/// The password hint's content says the offer is a secret.
bool hintConceals(const QByteArray& hint);

/// The format to read for each kind of entry, best first; nothing when the
/// offer has none of that kind.
std::optional<QString> fileFormat(const QStringList& formats);
std::optional<QString> textFormat(const QStringList& formats);
std::optional<QString> imageFormat(const QStringList& formats);
/// The text of a read text format (UTF-8, or Latin-1 for "STRING"), cut at
/// maxTextBytes.
QString decodeText(const QString& format, const QByteArray& bytes);

/// The local paths of a "text/uri-list" (comments and blank lines skipped),
/// or of "x-special/gnome-copied-files" (an action line, then URIs).
/// Nothing when the list has no URI or any URI is not a local file URL
/// ("file:" with no host or "localhost", an absolute path, no NUL), or it
/// holds more than maxFiles.
std::optional<QStringList> pathsFromUriList(const QByteArray& bytes);
std::optional<QStringList> pathsFromGnomeFiles(const QByteArray& bytes);
/// The same paths as the two formats, for putting files back.
QByteArray uriListFor(const QStringList& paths);
QByteArray gnomeFilesFor(const QStringList& paths);

} // namespace ClipboardFormats

QUELLIX_EXPORT_END
