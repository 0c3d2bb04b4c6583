#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"
#include "features/island/mascot/views/peeking_mascot.h"

QUELLIX_EXPORT_BEGIN

class MascotWake;

/// The program's mascot on the island: its figures on the shared voice,
/// cries and wake-phrase listener, the face's eyes aimed from the island's
/// anchor for it. Main thread only.
class MascotSetup final : public IslandMascot, private PeekingMascot::Stage {
public:
    /// The shell (the figure's settings entry) outlives the mascot.
    MascotSetup(IslandShell& shell, IslandReach<MascotWake> ears);

    QWidget* peekingFigure(QWidget* slot) override;
    QWidget* hangingFigure(QWidget* slot) override;
    void say(const QString& line) override;

private:
    QPointF anchor() const override;
    QPointF pointer() const override;

    IslandShell& m_shell;
    IslandReach<MascotWake> m_ears;
};

QUELLIX_EXPORT_END
