#pragma once

#include "kit/export.h"

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's own setting that decides whether it rearranges its
/// workspaces by itself: GNOME's dynamic workspaces (org.gnome.mutter
/// "dynamic-workspaces"), which drop an emptied workspace and move the later
/// ones up. Other desktops keep their workspaces in place and have no such
/// setting. Main thread only; calls are synchronous and short.
class WorkspaceOrder {
public:
    virtual ~WorkspaceOrder() = default;
    /// GNOME's where its schema is installed; elsewhere one that is not
    /// available.
    static std::unique_ptr<WorkspaceOrder> create();

    /// Whether this desktop has the setting at all.
    virtual bool available() const = 0;
    /// The value the user set; nothing while the desktop's default applies.
    virtual std::optional<bool> rearranges() const = 0;
    /// Sets the value; nothing puts the desktop's default back.
    virtual void setRearranges(std::optional<bool> value) = 0;
};

QUELLIX_EXPORT_END
