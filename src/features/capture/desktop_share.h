#pragma once

#include "kit/export.h"

#include "platform/screen_source.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// What both recorders share while the desktop has yet to share the screen
/// (the portal's screen cast, whose dialog may still be open): the start is
/// only being prepared until the first picture arrives, and the user reads
/// the same words for it whichever recorder waits.
namespace DesktopShare {

/// What the user reads while the start waits for the desktop.
QString waitingText();

/// `onFrame`, and `first` once after the first picture went to it. Both run
/// on the source's thread; `first` hands over to the main thread itself.
ScreenSource::OnFrame tellingFirst(ScreenSource::OnFrame onFrame, std::function<void()> first);

} // namespace DesktopShare

QUELLIX_EXPORT_END
