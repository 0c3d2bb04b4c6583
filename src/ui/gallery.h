#pragma once

#include "kit/export.h"

#include <QImage>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// A window that shows every component of the design system in the island
/// look, for people checking the look and for the screenshot test.
namespace Gallery {
/// The gallery's content widget (not shown).
QWidget* create(QWidget* parent = nullptr);
/// The gallery drawn into an image at the given device-pixel ratio.
QImage render(qreal devicePixelRatio = 1.0);
/// Shows the gallery window and runs until it is closed; the exit status.
int run();
} // namespace Gallery

QUELLIX_EXPORT_END
