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
class WidgetTreeWatch {
public:
    /// What happens to each widget as it joins the watch (the root too).
    using Joined = std::function<void(QWidget*)>;

    /// For `filter`, which outlives nothing it watches; `joined` may be empty.
    explicit WidgetTreeWatch(QObject* filter, Joined joined = {});

    /// Puts the filter on `root` and every widget below it.
    void watch(QWidget* root) const;

    /// For the start of the filter's eventFilter: a widget that `event` adds
    /// to a watched one is watched too, with all below it. True when `event`
    /// added one.
    bool watchAdded(QEvent* event) const;

private:
    QObject* m_filter;
    Joined m_joined;
};

QUELLIX_EXPORT_END
