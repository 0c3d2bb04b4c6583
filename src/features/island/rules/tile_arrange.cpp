#include "features/island/rules/tile_arrange.h"

namespace TileArrangeRules {

QString widthLabel(bool wide)
{
    return wide ? QStringLiteral("Normale Breite") : QStringLiteral("Breit");
}

QString widthSymbol(bool wide)
{
    return wide ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                : QStringLiteral("arrow.up.left.and.arrow.down.right");
}

QString arrangeTitle(bool arranging)
{
    return arranging ? QStringLiteral("Anordnen beenden") : QStringLiteral("Kacheln anordnen");
}

} // namespace TileArrangeRules
