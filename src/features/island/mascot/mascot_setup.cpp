#include "features/island/mascot/mascot_setup.h"

#include "core/prefs.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/mascot_wake.h"
#include "features/island/mascot/views/hanging_mascot.h"
#include "features/island/mascot/views/peeking_mascot.h"
#include "features/island/rules/island_geometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace MascotSetup {

std::function<QWidget*(QWidget* slot)> hangingFigure(std::function<void(SettingsPage)> openSettings)
{
    return [openSettings = std::move(openSettings)](QWidget* slot) -> QWidget* {
        const MascotWake& wake = MascotWake::shared();
        HangingMascot::Hooks hooks;
        hooks.openSettings = openSettings;
        hooks.listening = wake.running;
        hooks.watchListening = wake.watch;
        return new HangingMascot(IslandModel::shared(), Prefs::shared(), BriskoVoice::shared(), BriskoSounds::shared(),
                                 std::move(hooks), slot);
    };
}

std::function<QWidget*(QWidget* slot)> peekingFigure()
{
    return [](QWidget* slot) -> QWidget* {
        const MascotWake& wake = MascotWake::shared();
        PeekingMascot::Hooks hooks;
        hooks.anchor = [] { return IslandController::shared().machine().mascotAnchor(false, 0, 0); };
        hooks.pointer = [] {
            // The island's y-up space has its origin at the primary screen's bottom.
            const QScreen* primary = QGuiApplication::primaryScreen();
            const QRect g = primary ? primary->geometry() : QRect();
            return YFlip{double(g.y() + g.height())}.pointFromQt(QPointF(QCursor::pos()));
        };
        hooks.listening = wake.running;
        hooks.watchListening = wake.watch;
        return new PeekingMascot(BriskoVoice::shared(), std::move(hooks), slot);
    };
}

void say(const QString& line)
{
    BriskoVoice::shared().say(line);
}

} // namespace MascotSetup
