#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Asks one yes-or-no question: a title, an explanation and the label of the
/// button that acts; "Abbrechen" is the other. True only for the acting
/// button. Given to the objects that ask, so tests answer for the user.
using Confirm = std::function<bool(const QString& title, const QString& text, const QString& accept)>;

namespace ConfirmAlert {

/// The modal alert on the main thread (the program's other windows wait).
bool ask(const QString& title, const QString& text, const QString& accept);

} // namespace ConfirmAlert

QUELLIX_EXPORT_END
