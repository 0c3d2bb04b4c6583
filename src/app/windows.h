#pragma once

#include "kit/export.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// The registry of the stand-alone windows: at most one window per kind,
/// brought to the front instead of made twice, titled, sized and placed on
/// the screen under the pointer, and forgotten when it closes (a later show
/// builds a fresh window with fresh content). Main thread only.
namespace Windows {

enum class Kind { welcome, today, agent, settings, clipboard, scratchpad, imageEditor, camera };

const QList<Kind>& allKinds();
/// The window's identifier, which is the case name.
QString rawValue(Kind kind);
/// Exactly the eight identifiers; anything else is nothing.
std::optional<Kind> fromRawValue(const QString& raw);
/// The title a new window of the kind gets.
QString title(Kind kind);

/// Builds the content of a kind; the registry owns what it returns.
using ContentFactory = std::function<QWidget*()>;
/// Registers the content of a kind (features and the shell do so when the
/// application starts). A kind without content opens a plain placeholder.
void setContent(Kind kind, ContentFactory factory);
/// A feature registered the content of the kind (otherwise the window would
/// be a plain placeholder).
bool hasContent(Kind kind);
/// Overrides the title of new windows of a kind (the settings window takes
/// the title of its first page).
void setTitleProvider(Kind kind, std::function<QString()> provider);
/// Called after a window of the kind closed and was forgotten.
void setClosedHook(std::function<void(Kind)> hook);

/// Shows the window of the kind: brings an open one to the front unchanged,
/// or builds a new one.
void show(Kind kind);
/// Closes the window of the kind when one is open.
void close(Kind kind);
/// Renames the open window of the kind; nothing when none is open.
void retitle(Kind kind, const QString& title);

/// The open window of the kind, or none.
QWidget* window(Kind kind);
bool isOpen(Kind kind);

/// The agent window's content size for a screen's available size (none: no
/// screen): the screen less 40 by 60 points, at most 980 by 600.
QSize agentContentSize(std::optional<QSize> available);

} // namespace Windows

QUELLIX_EXPORT_END
