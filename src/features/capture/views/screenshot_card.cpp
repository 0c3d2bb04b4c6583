#include "features/capture/views/screenshot_card.h"

#include "features/capture/screenshot_shelf.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using ContentStyle::Role;

namespace {

constexpr QSize kThumb(160, 100);

/// The picture letterboxed into the thumbnail frame on the field colour,
/// in rounded corners; the photo symbol without one.
QPixmap thumbnailPixmap(const QImage& image)
{
    const IslandPalette palette = IslandTheme::shared().palette();
    QPixmap pixmap(kThumb);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kThumb)), 8, 8);
    p.setClipPath(shape);
    p.fillRect(pixmap.rect(), palette.field);
    if (!image.isNull()) {
        const QSize fitted = image.size().scaled(kThumb, Qt::KeepAspectRatio);
        const QRect at(QPoint((kThumb.width() - fitted.width()) / 2, (kThumb.height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(at, image);
    }
    return pixmap;
}

} // namespace

ScreenshotCard::ScreenshotCard(ScreenshotShelf& shelf, QWidget* parent)
    : SurfaceFrame(IslandSurfaceTone::plain, parent), m_shelf(shelf)
{
    setObjectName(QStringLiteral("screenshotCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("screenshotThumbnail"));
    m_picture->setFixedSize(kThumb);
    m_picture->setAlignment(Qt::AlignCenter);
    row->addWidget(m_picture);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    m_title = ContentStyle::text(QString(), TypeStyle::islandTitle(), Role::primary, this);
    column->addWidget(m_title);
    m_name = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::secondary, 1, this);
    m_name->setObjectName(QStringLiteral("screenshotName"));
    column->addWidget(m_name);

    using Kind = IslandPillButton::Kind;
    auto add = [this](QHBoxLayout* into, const QString& title, Kind kind, void (ScreenshotShelf::*action)()) {
        auto* b = new IslandPillButton(title, kind, this);
        ControlAction::onClick(b, [this, action] { (m_shelf.*action)(); });
        into->addWidget(b);
        m_buttons.append(b);
    };
    // Sharing has no service here.
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    add(first, QStringLiteral("Kopieren"), Kind::primary, &ScreenshotShelf::copy);
    add(first, QStringLiteral("Beschriften"), Kind::secondary, &ScreenshotShelf::markUp);
    first->addStretch(1);
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    add(second, QStringLiteral("Im Dateimanager"), Kind::secondary, &ScreenshotShelf::reveal);
    add(second, QStringLiteral("Löschen"), Kind::danger, &ScreenshotShelf::trash);
    add(second, QStringLiteral("Schliessen"), Kind::secondary, &ScreenshotShelf::dismiss);
    second->addStretch(1);
    column->addLayout(second);
    row->addLayout(column);
    row->addStretch(0);

    for (auto signal : {&ScreenshotShelf::latestChanged, &ScreenshotShelf::thumbnailChanged, &ScreenshotShelf::copiedChanged})
        connect(&shelf, signal, this, &ScreenshotCard::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

IslandPillButton* ScreenshotCard::button(const QString& title) const
{
    for (IslandPillButton* b : m_buttons) {
        if (b->title() == title)
            return b;
    }
    return nullptr;
}

QString ScreenshotCard::titleFor(ScreenshotShelf::Copy copy)
{
    switch (copy) {
    case ScreenshotShelf::Copy::copied:
        return QStringLiteral("Bildschirmfoto gesichert und kopiert");
    case ScreenshotShelf::Copy::unconfirmed:
        return QStringLiteral("Bildschirmfoto gesichert, vielleicht nicht kopiert");
    case ScreenshotShelf::Copy::failed:
        return QStringLiteral("Bildschirmfoto gesichert, aber nicht kopiert");
    case ScreenshotShelf::Copy::none:
        break;
    }
    return QStringLiteral("Neues Bildschirmfoto");
}

void ScreenshotCard::refresh()
{
    m_title->setText(titleFor(m_shelf.copyState()));
    const QString path = m_shelf.latest();
    ContentStyle::setElidedText(m_name, path.isEmpty() ? QString() : PlainText::visible(QFileInfo(path).fileName()));
    if (m_shelf.thumbnail().isNull() && !path.isEmpty()) {
        QPixmap pixmap = thumbnailPixmap(QImage());
        QPainter p(&pixmap);
        p.drawPixmap((kThumb.width() - 28) / 2, (kThumb.height() - 28) / 2,
                     Symbols::pixmap(QStringLiteral("photo"), 28, ContentStyle::color(Role::tertiary)).scaled(28, 28));
        m_picture->setPixmap(pixmap);
    } else {
        m_picture->setPixmap(thumbnailPixmap(m_shelf.thumbnail()));
    }
}
