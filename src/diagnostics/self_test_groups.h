#pragma once

#include "kit/export.h"

#include <QList>

#include <functional>

QUELLIX_EXPORT_BEGIN

namespace SelfTest {

class Shell;

struct Group {
    const char* name;
    std::function<void()> run;
};

/// The groups in their fixed order, those that need the program around them
/// on `shell`. A group joins this list when the part of the program it checks
/// exists.
QList<Group> groups(Shell& shell);

// The driver's own groups; the others live with the features they check.
/// The module catalogue, profiles and setup gating, on the program's shell.
void featureSetup(Shell& shell);
void backup();
void saveReport();
void system();

} // namespace SelfTest

QUELLIX_EXPORT_END
