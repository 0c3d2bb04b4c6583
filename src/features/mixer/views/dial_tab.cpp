#include "features/mixer/views/dial_tab.h"

#include "ui/island_theme.h"

#include <QPainter>
#include <QPainterPath>

DialTab::DialTab(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Rand-Regler"));
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

void DialTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF capsule(QPointF((width() - 4) / 2.0, (height() - 108) / 2.0), QSizeF(4, 108));
    QPainterPath path;
    path.addRoundedRect(capsule, 2, 2);
    p.fillPath(path, withOpacity(islandPalette().accent, 0.55));
}
