#include "ui/island_surface_host.h"

#include "ui/island_theme.h"

#include <QPainter>
#include <QVBoxLayout>

IslandSurfaceHost::IslandSurfaceHost(QWidget* content, int margin, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("islandSurfaceHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    applyPalette();
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, [this] {
        applyPalette();
        update();
    });
}

void IslandSurfaceHost::applyPalette()
{
    const IslandPalette p = islandPalette();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, p.background);
    pal.setColor(QPalette::WindowText, p.primaryText);
    pal.setColor(QPalette::Text, p.primaryText);
    pal.setColor(QPalette::Base, p.field);
    pal.setColor(QPalette::PlaceholderText, p.tertiaryText);
    pal.setColor(QPalette::ButtonText, p.primaryText);
    setPalette(pal);
}

void IslandSurfaceHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), islandPalette().background);
}
