#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class QCoreApplication;

/// Qt's own German texts (file dialogs, the context menus of text fields,
/// message box buttons), as the rest of the interface is German. Main
/// thread, once at start.
namespace Translations {

/// Loads Qt's German catalogues from Qt's translations folder; false when
/// they are not installed (the package qt6-translations-l10n), and Qt's
/// dialogs stay English.
bool install(QCoreApplication& app);

} // namespace Translations

QUELLIX_EXPORT_END
