#include "features/island/views/drop_zones.h"

#include "features/island/views/island_panel.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>

namespace {

QList<QUrl> filesOf(const QMimeData* mime)
{
    return mime && mime->hasUrls() ? IslandContent::droppedFiles(mime->urls()) : QList<QUrl>();
}

} // namespace

DropZone::DropZone(const IslandContent::DropZoneInfo& info, std::function<void(const QList<QUrl>&)> onDrop,
                   std::function<void(bool)> endDropMode, QWidget* parent)
    : QWidget(parent), m_info(info), m_onDrop(std::move(onDrop)), m_endDropMode(std::move(endDropMode))
{
    setAcceptDrops(true);
    setObjectName(QStringLiteral("dropZone:") + info.title);
    setAccessibleName(info.title + QStringLiteral(", ") + info.subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

bool DropZone::take(const QList<QUrl>& urls)
{
    const QList<QUrl> files = IslandContent::droppedFiles(urls);
    if (files.isEmpty())
        return false;
    if (m_endDropMode)
        m_endDropMode(true);
    if (m_onDrop)
        m_onDrop(files);
    return true;
}

void DropZone::setTargeted(bool on)
{
    if (m_targeted == on)
        return;
    m_targeted = on;
    update();
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Never a move: the source would delete the files it handed over.
    if (IslandDrop::acceptSafely(event, !filesOf(event->mimeData()).isEmpty()))
        setTargeted(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event)
{
    IslandDrop::acceptSafely(event);
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void DropZone::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    const QList<QUrl> files = filesOf(event->mimeData());
    const Qt::DropAction action = IslandDrop::safeAction(event->possibleActions(), event->proposedAction());
    if (files.isEmpty() || action == Qt::IgnoreAction) {
        event->ignore();
        // The drag is over: the targets go, and the user reads why nothing
        // was taken.
        if (m_endDropMode)
            m_endDropMode(false);
        return;
    }
    event->setDropAction(action);
    event->accept();
    take(files);
}

void DropZone::paintEvent(QPaintEvent*)
{
    const IslandPalette p = IslandTheme::shared().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(m_targeted ? p.accent : p.card);
    painter.drawRoundedRect(box, 12, 12);

    const QColor fore = m_targeted ? p.onAccent : p.primaryText;
    const QFont title = TypeStyle::islandTitle();
    const QFont caption = TypeStyle::islandCaption();
    const int symbolSize = 22;
    const int titleH = QFontMetrics(title).height();
    const int captionH = QFontMetrics(caption).height();
    const int total = symbolSize + 8 + titleH + 8 + captionH;
    int y = (height() - total) / 2;
    painter.drawPixmap(QRect((width() - symbolSize) / 2, y, symbolSize, symbolSize),
                       Symbols::pixmap(m_info.symbol, symbolSize, fore, devicePixelRatioF()));
    y += symbolSize + 8;
    painter.setPen(fore);
    painter.setFont(title);
    painter.drawText(QRect(0, y, width(), titleH), Qt::AlignHCenter | Qt::TextSingleLine, m_info.title);
    y += titleH + 8;
    painter.setPen(p.secondaryText);
    painter.setFont(caption);
    painter.drawText(QRect(0, y, width(), captionH), Qt::AlignHCenter | Qt::TextSingleLine, m_info.subtitle);
}

DropZones::DropZones(Actions actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropZones"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    setFixedHeight(128);
    for (const auto& info : IslandContent::dropZones(bool(actions.convert), bool(actions.shelve), bool(actions.agent))) {
        std::function<void(const QList<QUrl>&)> action;
        switch (info.kind) {
        case IslandContent::DropZoneKind::convert:
            action = actions.convert;
            break;
        case IslandContent::DropZoneKind::shelf:
            action = actions.shelve;
            break;
        case IslandContent::DropZoneKind::agent:
            action = actions.agent;
            break;
        }
        auto* zone = new DropZone(info, action, actions.endDropMode, this);
        row->addWidget(zone, 1);
        m_zones.append(zone);
    }
}
