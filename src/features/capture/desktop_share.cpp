#include "features/capture/desktop_share.h"

#include <atomic>
#include <memory>

QString DesktopShare::waitingText()
{
    return QStringLiteral("Aufnahme wird vorbereitet: Der Desktop muss den Bildschirm erst freigeben.");
}

ScreenSource::OnFrame DesktopShare::tellingFirst(ScreenSource::OnFrame onFrame, std::function<void()> first)
{
    auto waiting = std::make_shared<std::atomic<bool>>(true);
    return [onFrame = std::move(onFrame), first = std::move(first), waiting](const ScreenSource::Frame& f) {
        onFrame(f);
        if (waiting->exchange(false) && first)
            first();
    };
}
