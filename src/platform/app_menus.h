#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// The menu bars of other applications, through the desktop's
/// accessibility bus (AT-SPI2). Reachable only while the desktop has
/// accessibility switched on (org.a11y.Status), as applications publish
/// their menus only then. Each object owns its own connection to that bus,
/// so it may live on a worker thread; one thread per object.
class AppMenus {
public:
    /// One step from the menu bar down: the position among the parent's
    /// children and that child's name (often empty for a menu level).
    struct Step {
        int index = 0;
        QString title;
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct Item {
        QList<Step> steps;
        QString title;
        /// The non-empty names above the item, joined by " › ".
        QString breadcrumb;
        bool enabled = true;
        friend bool operator==(const Item&, const Item&) = default;
    };
    enum class Pressed { pressed, noMenuBar, changed, unavailable, failed };

    static constexpr int maxDepth = 7;
    static constexpr int maxVisits = 800;
    static constexpr int maxItems = 30;
    static constexpr int deadlineMs = 4000;

    /// Connects to the accessibility bus; null when it cannot be reached or
    /// accessibility is off.
    static std::unique_ptr<AppMenus> connect();
    /// Whether the desktop has accessibility switched on.
    static bool enabled();

    virtual ~AppMenus() = default;
    /// Whether the names from the menu bar down to an item, joined by
    /// spaces, are what is looked for.
    using Matches = std::function<bool(const QString& names)>;
    /// The menu items of the process's menu bar whose names match; in menu
    /// order, within the limits above and at most `limit` items.
    virtual QList<Item> search(qint64 pid, const Matches& matches, const std::function<bool()>& cancelled,
                               int limit = maxItems) = 0;
    /// The names that search() matches for an item: from the menu bar down
    /// to the item, joined by spaces.
    static QString names(const Item& item);
    /// Walks the steps again and presses the item if it is still the same
    /// and enabled.
    virtual Pressed press(qint64 pid, const Item& item) = 0;
};

QUELLIX_EXPORT_END
