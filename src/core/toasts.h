#pragma once

#include "kit/export.h"

#include "kit/toast.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The way from features below the GUI to the island: the island model
/// installs itself as presenter when the application starts. Main thread only.
namespace Toasts {
using Presenter = std::function<void(const Toast&, double seconds)>;
/// Installs the presenter (the island model); an empty one removes it.
void setPresenter(Presenter presenter);
/// Shows the toast through the presenter; dropped when there is none.
void show(const Toast& toast, double seconds);
} // namespace Toasts

QUELLIX_EXPORT_END
