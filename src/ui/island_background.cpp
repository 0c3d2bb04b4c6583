#include "ui/island_background.h"

#include "ui/island_shape.h"
#include "platform/desktop_settings.h"
#include "ui/island_theme.h"

#include <QPainter>

namespace IslandBackground {

QColor fill(bool open, const Look& look)
{
    if (!open)
        return QColor(0, 0, 0);
    const QColor solid = look.dark ? QColor(9, 10, 10) : QColor(253, 253, 252);
    if (look.glass && !look.reduceTransparency) {
        QColor glass = solid;
        glass.setAlphaF(0.88f);
        return glass;
    }
    if (look.glass)
        return solid;
    return look.paletteBackground;
}

Look currentLook()
{
    const IslandTheme& theme = IslandTheme::shared();
    const IslandPalette palette = theme.palette();
    Look look;
    look.glass = theme.style() == IslandStyle::glass;
    // The desktops say "less transparency, please" through their contrast
    // preference (the portal's "contrast", GNOME's high contrast).
    look.reduceTransparency = DesktopSettings::shared().increaseContrast();
    look.dark = palette.scheme == IslandPalette::Scheme::dark;
    look.paletteBackground = palette.background;
    return look;
}

void paint(QPainter& painter, const QPainterPath& shape, bool open, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fill(open, look));
    painter.restore();
}

QPainterPath outline(const QRectF& r, double radius, double shoulder)
{
    return IslandShape{radius, shoulder}.path(r);
}

} // namespace IslandBackground
