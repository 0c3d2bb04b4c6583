#pragma once

#include "kit/export.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The symbol names the program's views use, drawn with the desktop's icon
/// theme (Adwaita when the theme lacks an icon), recoloured to one colour.
/// Names without a counterpart draw a neutral placeholder.
namespace Symbols {

/// The freedesktop icon name for a symbol name; nothing when the table has none.
std::optional<QString> themeName(const QString& symbol);
/// Every symbol name of the table.
QStringList known();
/// The symbol has a table entry and the icon theme has that icon.
bool hasMatch(const QString& symbol);

/// The symbol as a one-colour image of `size` logical pixels for a screen of
/// `devicePixelRatio`; a placeholder when there is no match.
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
/// The same as an icon.
QIcon icon(const QString& symbol, const QColor& color);

/// The icon of a file's type in its own colours, from the icon theme: its
/// content type's icon ("image-png"), else the type's family ("image-x-generic"),
/// else a plain document. The file's content decides where its name does not;
/// the file need not exist. Null only when the theme has none of them. The one
/// lookup of file icons, so that a file looks the same on the shelf, in the
/// converter and in the downloads.
QIcon fileIcon(const QString& path);

} // namespace Symbols

QUELLIX_EXPORT_END
