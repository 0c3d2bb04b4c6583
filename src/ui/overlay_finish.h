#pragma once

#include "kit/export.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

QUELLIX_EXPORT_BEGIN

namespace OverlayFinish {

/// Ends a full-screen overlay that holds the keyboard: lets go of the keys,
/// takes it off the screen and closes it, and only then gives `answer` to
/// `done`, so nothing of the overlay can reach a grab the answer starts.
/// Runs once; `finished` remembers that it has.
template <typename Answer>
void finish(QWidget& overlay, bool& finished, std::function<void(Answer)>& done, Answer answer)
{
    if (finished)
        return;
    finished = true;
    overlay.releaseKeyboard();
    overlay.hide();
    QTimer::singleShot(0, [done = std::move(done), answer = std::move(answer)] {
        if (done)
            done(answer);
    });
    overlay.close();
}

} // namespace OverlayFinish

QUELLIX_EXPORT_END
