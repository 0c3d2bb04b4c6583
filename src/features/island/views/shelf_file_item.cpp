#include "features/island/views/shelf_file_item.h"

#include "ui/content_style.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

ShelfFileItem::ShelfFileItem(const QUrl& url, int width, int nameLines, QWidget* parent) : QWidget(parent), m_url(url)
{
    setObjectName(QStringLiteral("shelfItem:") + url.fileName());
    setAccessibleName(url.fileName());
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(Symbols::fileIcon(url.toLocalFile()).pixmap(40, 40));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // File names are outside text: elided() shows them as plain text.
    QLabel* name = ContentStyle::elidedName(url.fileName(), TypeStyle::islandMicro(), ContentStyle::Role::primary, nameLines, this);
    name->setObjectName(QStringLiteral("name"));
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(name);
}

void ShelfFileItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
}

void ShelfFileItem::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || (event->position().toPoint() - m_pressAt).manhattanLength() < 6 ||
        !m_url.isLocalFile() || !QFileInfo::exists(m_url.toLocalFile()))
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({m_url});
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}
