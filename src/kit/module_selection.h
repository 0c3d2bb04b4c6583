#pragma once

#include "kit/export.h"

#include "kit/module.h"

#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// The content of the module picker: the modules that match a search text,
/// grouped in section order, and the toggle rule. The view draws it.
/// Pure; any thread.
namespace ModuleSelection {

struct Section {
    Module::Group group;
    /// The section header, the group's raw value.
    QString header;
    /// Catalogue order.
    QList<Module> modules;
};

/// One section per group that has a matching module; empty groups are left out.
QList<Section> sections(const QString& query);

/// The selection with the module switched on or off; nothing else changes.
ModuleSet toggled(const ModuleSet& selection, Module module, bool on);

} // namespace ModuleSelection

QUELLIX_EXPORT_END
