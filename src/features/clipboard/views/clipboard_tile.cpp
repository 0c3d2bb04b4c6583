#include "features/clipboard/views/clipboard_tile.h"

#include "features/clipboard/clipboard_history.h"
#include "features/island/island_model.h"
#include "features/island/tiles/tile_buttons.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/type_style.h"

#include "platform/clipboard_access.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString symbolFor(const ClipItem& item)
{
    if (item.pinned)
        return QStringLiteral("pin.fill");
    switch (item.kind) {
    case ClipItem::Kind::image: return QStringLiteral("photo");
    case ClipItem::Kind::file: return QStringLiteral("doc");
    case ClipItem::Kind::text: break;
    }
    return QStringLiteral("text.alignleft");
}

} // namespace

ClipboardTile::ClipboardTile(ClipboardHistory& history, IslandModel& model, std::function<void()> openWindow,
                             QWidget* parent)
    : QWidget(parent), m_history(history), m_model(model), m_openWindow(std::move(openWindow))
{
    setObjectName(QStringLiteral("clipboardTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Zwischenablage"), QStringLiteral("doc.on.clipboard"), content));
    header->addStretch(1);
    auto* all = new TileTextButton(QStringLiteral("Alle"), QString(), TileTextButton::Look::link, content);
    all->setObjectName(QStringLiteral("all"));
    ControlAction::onClick(all, [this] { m_openWindow(); });
    header->addWidget(all);
    column->addLayout(header);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    column->addLayout(m_rows, 1);
    connect(&m_history, &ClipboardHistory::listChanged, this, &ClipboardTile::refresh);
    refresh();
}

void ClipboardTile::refresh()
{
    TileCard::clear(m_rows);
    const QList<ClipItem> items = m_history.list().visible(QString()).mid(0, rowsShown);
    if (items.isEmpty()) {
        m_rows->addStretch(1);
        auto* hint = ContentStyle::text(QStringLiteral("Kopiertes erscheint hier. Nur Angeheftetes wird gespeichert."),
                                        TypeStyle::islandCaption(), ContentStyle::Role::secondary);
        hint->setObjectName(QStringLiteral("hint"));
        hint->setWordWrap(true);
        m_rows->addWidget(hint);
        return;
    }
    for (const ClipItem& item : items) {
        const QString title = item.kind == ClipItem::Kind::image ? item.text : item.rowText();
        // One line: breaks inside the shown text become blanks.
        QString shown = PlainText::visible(title);
        shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
        auto* row = new TileTextButton(shown, symbolFor(item), TileTextButton::Look::row);
        row->setObjectName(QStringLiteral("clip:") + item.id.toString(QUuid::WithoutBraces));
        row->setToolTip(QStringLiteral("Erneut kopieren"));
        ControlAction::onClick(row, [this, item] {
            // A partial copy was named by the history itself.
            m_history.copy(item, [this](ClipboardHistory::CopyResult result) {
                if (result == ClipboardHistory::CopyResult::copied)
                    m_model.show(Toast(QStringLiteral("doc.on.doc"), ClipboardAccess::shared().confirmsWrites()
                                                                         ? QStringLiteral("Kopiert")
                                                                         : QStringLiteral("Vielleicht nicht kopiert")),
                                 4);
                else if (result == ClipboardHistory::CopyResult::refused)
                    m_model.show(Toast(QStringLiteral("exclamationmark.triangle"), ClipboardAccess::refusedWriteText(), true), 6);
            });
        });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
}
