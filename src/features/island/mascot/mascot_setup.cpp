#include "features/island/mascot/mascot_setup.h"

#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/mascot_wake.h"
#include "features/island/mascot/views/hanging_mascot.h"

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

void say(const QString& line)
{
    BriskoVoice::shared().say(line);
}

} // namespace MascotSetup
