#pragma once

#include "kit/export.h"

#include <QList>

QUELLIX_EXPORT_BEGIN

namespace SelfTest {

struct Group {
    const char* name;
    void (*run)();
};

/// The groups in their fixed order. A group joins this list when the part of
/// the program it checks exists.
const QList<Group>& groups();

} // namespace SelfTest

QUELLIX_EXPORT_END
