#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// What the user must read once about their own files: a damaged settings or
/// data file that was set aside, one that could not be read and is left
/// alone. The foundation posts these while it loads, often before any window
/// exists; the application shows them once it has started.
namespace Notices {

using Presenter = std::function<void(const QString& text)>;

/// Posts a German sentence. A text already posted in this run is dropped, so
/// each problem is told once. Any thread; the presenter runs on the main
/// thread.
void post(const QString& text);

/// Installs the presenter (main thread). It receives every text posted so far
/// at once, and later ones as they come; an empty one removes it, and texts
/// then wait again.
void setPresenter(Presenter presenter);

/// Every text posted in this run, oldest first.
QStringList posted();

/// Forgets everything (tests only).
void resetForTesting();

} // namespace Notices

QUELLIX_EXPORT_END
