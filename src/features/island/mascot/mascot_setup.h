#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// How the program builds its mascot: the figures for the island's slots, on the shared voice, cries and listener. Main thread only.
namespace MascotSetup {

/// Builds the hanging figure into the given slot.
std::function<QWidget*(QWidget* slot)> hangingFigure(std::function<void(SettingsPage)> openSettings);
/// Builds the face that peeks out below the closed notch, aiming its eyes
/// from the island's anchor for it.
std::function<QWidget*(QWidget* slot)> peekingFigure();
/// Says a line in the mascot's voice (when it may speak).
void say(const QString& line);

} // namespace MascotSetup

QUELLIX_EXPORT_END
