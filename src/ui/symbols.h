#pragma once

#include "kit/export.h"

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QAbstractButton;
class QAction;
class QLabel;
class QListWidgetItem;
class QWidget;
struct IslandPalette;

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
/// Where a symbol takes its colour: a role of the palette of the widget that
/// shows it, a role of the island's palette, or a colour that never changes
/// (the island's closed bar is black in every appearance).
class Ink final {
public:
    static Ink role(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active);
    static Ink island(QColor IslandPalette::* role);
    static Ink fixed(const QColor& color);
    /// The accent colour of text (the chosen accent theme's, for the
    /// appearance of the widget that shows the symbol).
    static Ink accentText();

    /// The colour now, for a symbol shown by `owner`.
    QColor resolve(const QWidget& owner) const;
    bool followsIsland() const { return m_island != nullptr; }
    bool followsAccent() const { return m_accent; }

private:
    QPalette::ColorRole m_role = QPalette::WindowText;
    QPalette::ColorGroup m_group = QPalette::Active;
    QColor IslandPalette::* m_island = nullptr;
    std::optional<QColor> m_fixed;
    bool m_accent = false;
};

/// Calls `show` with the colour of `ink` now and again after every palette
/// change of `owner` (and, for an island ink, of the island), so a symbol
/// follows a theme switched while its window is open (and, for an accent
/// ink, a change of the accent). One `show` per `key`:
/// a later call for the same key replaces it. `show` runs on the main thread
/// and is dropped with `owner`, or with `key` when the key is a QObject
/// (`keyObject`) that is destroyed first.
void follow(QWidget* owner, const void* key, const Ink& ink, std::function<void(const QColor&)> show,
            QObject* keyObject = nullptr);

/// The button shows the symbol, in the colour of `ink` whenever it paints.
void setIcon(QAbstractButton* button, const QString& symbol, const Ink& ink);
/// The action shows the symbol in the colour `ink` has in `owner`, the
/// widget that draws the action (its menu, tool bar or line edit).
void setIcon(QAction* action, QWidget* owner, const QString& symbol, const Ink& ink);
/// The item, already in its list, shows the symbol in the colour `role` has
/// in the list's palette. The list keeps the symbol in the item's data, so
/// items may be moved or removed freely.
void setIcon(QListWidgetItem* item, const QString& symbol, QPalette::ColorRole role = QPalette::WindowText);
/// The label shows the symbol at `size` logical pixels for its screen.
void setPixmap(QLabel* label, const QString& symbol, int size, const Ink& ink);

} // namespace Symbols

QUELLIX_EXPORT_END
