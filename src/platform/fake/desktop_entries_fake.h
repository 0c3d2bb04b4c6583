#pragma once

#include "kit/export.h"

#include "platform/desktop_entries.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Entries a test lists by hand; launch() records the id and, when set,
/// calls onLaunch (a test may open the "application's" window there).
class FakeDesktopEntries final : public DesktopEntries {
public:
    QList<DesktopEntry> all() override;
    std::optional<DesktopEntry> byId(const QString& id) override;
    std::optional<DesktopEntry> byWindowClass(const QString& wmClass, const QString& wmInstance) override;
    bool launch(const QString& id, QString* error = nullptr) override;
    void reload() override {}

    /// Adds an entry "<name lower-case>.desktop" with that StartupWMClass.
    DesktopEntry& add(const QString& name, const QString& wmClass);

    QList<DesktopEntry> entries;
    QStringList launched;
    std::function<void(const QString& id)> onLaunch;
};

QUELLIX_EXPORT_END
