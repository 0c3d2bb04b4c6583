#include "features/island/tiles/recent_apps_tile.h"

#include "features/island/tiles/recent_apps.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/card_header.h"
#include "ui/control_action.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

RecentAppsTile::RecentAppsTile(RecentApps& recent, QWidget* parent) : QWidget(parent), m_recent(recent)
{
    setObjectName(QStringLiteral("recentAppsTile"));
    QVBoxLayout* column = TileCard::make(this, width, 8);
    column->addWidget(new CardHeader(QStringLiteral("Letzte Apps"), QStringLiteral("square.stack"), column->parentWidget()));
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(4);
    m_grid->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addLayout(m_grid);
    column->addStretch(1);
    connect(&m_recent, &RecentApps::appsChanged, this, &RecentAppsTile::refresh);
    refresh();
}

void RecentAppsTile::refresh()
{
    TileCard::clear(m_grid);
    const QList<RecentApp> apps = m_recent.apps().mid(0, RecentAppsRules::maxApps);
    for (int i = 0; i < apps.size(); ++i) {
        const RecentApp app = apps.at(i);
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("app:%1").arg(app.pid));
        button->setAutoRaise(true);
        button->setFixedSize(iconSize, iconSize);
        button->setIconSize(QSize(iconSize, iconSize));
        button->setIcon(QIcon(QPixmap::fromImage(m_recent.icon(app, iconSize * 2))));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        button->setCursor(Qt::PointingHandCursor);
        // Names are outside text: shown literally.
        button->setToolTip(ContentStyle::plainToolTip(app.name));
        button->setAccessibleName(app.name.isEmpty() ? QStringLiteral("App") : app.name);
        ControlAction::onClick(button, [this, app] { m_recent.activate(app); });
        m_grid->addWidget(button, i / 4, i % 4);
    }
}
