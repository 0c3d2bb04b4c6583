#pragma once

#include "kit/export.h"

#include <functional>

class QEvent;
class QObject;
class QWidget;

QUELLIX_EXPORT_BEGIN

/// One event filter for a window's whole tree of widgets, in place of one on
/// the application that sees every event of every window: the filter sits on
/// the root and on each widget below it, and on those added later. Main
/// thread.
namespace WidgetTree {

/// What happens to each widget as it joins the watch (the root too).
using Joined = std::function<void(QWidget*)>;

/// Puts `filter` on `root` and every widget below it; `joined` (may be
/// empty) sees each of them.
void watch(QWidget* root, QObject* filter, const Joined& joined = {});

/// For the start of `filter`'s eventFilter: a widget that `event` adds to a
/// watched one is watched too, with all below it. True when `event` added
/// one.
bool watchAdded(QEvent* event, QObject* filter, const Joined& joined = {});

} // namespace WidgetTree

QUELLIX_EXPORT_END
