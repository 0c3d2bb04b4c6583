#include "features/island/tiles/shortcuts_tile.h"

#include "core/prefs.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ShortcutsTile::ShortcutsTile(Prefs& prefs, Runner run, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_run(std::move(run))
{
    setObjectName(QStringLiteral("shortcutsTile"));
    QVBoxLayout* column = TileCard::make(this, width, 8);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Kurzbefehle"), QStringLiteral("bolt.fill"), content));
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(4);
    column->addLayout(m_grid);
    column->addStretch(1);
    m_hint = ContentStyle::text(QStringLiteral("Wähle in den Einstellungen unter Insel, welche Kurzbefehle hier erscheinen."),
                                TypeStyle::islandCaption(), ContentStyle::Role::secondary, content);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    connect(&m_prefs, &Prefs::shortcutButtonsChanged, this, &ShortcutsTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void ShortcutsTile::refresh()
{
    TileCard::clear(m_grid);
    const QList<ShortcutButton> buttons = m_prefs.shortcutButtons();
    m_hint->setVisible(buttons.isEmpty());
    const IslandPalette p = IslandTheme::shared().palette();
    const QString style = QStringLiteral("QToolButton { background: rgba(%1,%2,%3,%4); color: rgba(%5,%6,%7,%8);"
                                         " border: none; border-radius: 6px; padding: 6px 8px; text-align: left; }")
                              .arg(p.cardHover.red())
                              .arg(p.cardHover.green())
                              .arg(p.cardHover.blue())
                              .arg(p.cardHover.alphaF())
                              .arg(p.primaryText.red())
                              .arg(p.primaryText.green())
                              .arg(p.primaryText.blue())
                              .arg(p.primaryText.alphaF());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const ShortcutButton button = buttons.at(i);
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("shortcut:") + button.id.toString(QUuid::WithoutBraces));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        Symbols::setIcon(b, button.symbol, Symbols::Ink::island(&IslandPalette::primaryText));
        b->setIconSize(QSize(12, 12));
        b->setFont(ContentStyle::weighted(TypeStyle::islandCaption(), QFont::Medium));
        // A long name ends with "…": the icon, the gap beside it and the
        // padding of 8 px each side are not for the text.
        TextFit::fitButton(b, ContentStyle::plainButtonText(button.name), 12 + 4 + 16);
        b->setToolTip(ContentStyle::plainToolTip(button.name));
        b->setAccessibleName(QStringLiteral("Kurzbefehl ") + button.name + QStringLiteral(" ausführen"));
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(10);
        b->setStyleSheet(style);
        b->setCursor(Qt::PointingHandCursor);
        ControlAction::onClick(b, [this, button] { m_run(button); });
        m_grid->addWidget(b, int(i / 2), int(i % 2));
    }
}
