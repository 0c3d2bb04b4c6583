#include "features/island/mascot/mascot_setup.h"

#include "core/prefs.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/mascot_wake.h"
#include "features/island/mascot/views/hanging_mascot.h"
#include "features/island/rules/island_geometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

MascotSetup::MascotSetup(IslandShell& shell, IslandReach<MascotWake> ears) : m_shell(shell), m_ears(ears) {}

QWidget* MascotSetup::hangingFigure(QWidget* slot)
{
    return new HangingMascot(IslandModel::shared(), Prefs::shared(), BriskoVoice::shared(), BriskoSounds::shared(),
                             m_ears(), [this](SettingsPage page) { m_shell.openSettings(page); }, slot);
}

QWidget* MascotSetup::peekingFigure(QWidget* slot)
{
    return new PeekingMascot(BriskoVoice::shared(), m_ears(), *this, slot);
}

void MascotSetup::say(const QString& line)
{
    BriskoVoice::shared().say(line);
}

QPointF MascotSetup::anchor() const
{
    return IslandController::shared().machine().mascotAnchor(false, 0, 0);
}

QPointF MascotSetup::pointer() const
{
    // The island's y-up space has its origin at the primary screen's bottom.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect g = primary ? primary->geometry() : QRect();
    return YFlip{double(g.y() + g.height())}.pointFromQt(QPointF(QCursor::pos()));
}
