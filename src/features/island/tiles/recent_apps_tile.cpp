#include "features/island/tiles/recent_apps_tile.h"

#include "features/island/tiles/recent_apps.h"
#include "features/island/views/content_style.h"
#include "ui/card_header.h"
#include "ui/island_card.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

RecentAppsTile::RecentAppsTile(RecentApps& recent, QWidget* parent) : QWidget(parent), m_recent(recent)
{
    setObjectName(QStringLiteral("recentAppsTile"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new IslandCard(width, 128, this);
    outer->addWidget(card);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); // fills its card
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new CardHeader(QStringLiteral("Letzte Apps"), QStringLiteral("square.stack"), content));
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(4);
    m_grid->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addLayout(m_grid);
    column->addStretch(1);
    card->setContent(content);
    connect(&m_recent, &RecentApps::appsChanged, this, &RecentAppsTile::refresh);
    refresh();
}

void RecentAppsTile::refresh()
{
    while (QLayoutItem* entry = m_grid->takeAt(0)) {
        if (QWidget* w = entry->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete entry;
    }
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
        connect(button, &QToolButton::clicked, this, [this, app] { m_recent.activate(app); });
        m_grid->addWidget(button, i / 4, i % 4);
    }
}
