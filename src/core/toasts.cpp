#include "core/toasts.h"

namespace {
Toasts::Presenter& presenter()
{
    static Toasts::Presenter p;
    return p;
}
} // namespace

namespace Toasts {
void setPresenter(Presenter p) { presenter() = std::move(p); }
void show(const Toast& toast, double seconds)
{
    if (presenter())
        presenter()(toast, seconds);
}
} // namespace Toasts
