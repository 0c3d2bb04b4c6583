#include "features/zeru/views/zeru_parts.h"

#include "ui/content_style.h"
#include "ui/surface_frame.h"
#include "features/zeru/rules/zeru_types.h"
#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ZeruCard::ZeruCard(const QString& symbol, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_subtitle(subtitle)
{
    setText(title);
    setObjectName(QStringLiteral("zeruCard:") + title);
    setAccessibleName(title + QStringLiteral(", ") + subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    ContentStyle::onPaletteChange(this, [this] { update(); });
}

void ZeruCard::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ZeruCard::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ZeruCard::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    const IslandPalette p = IslandTheme::shared().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = IslandSurface::defaultShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    IslandSurface surface = IslandSurface::current(IslandSurfaceTone::plain);
    if (m_hover || isDown())
        surface.fill = p.cardHover;
    surface.paintFill(painter, shape);
    surface.paintHairline(painter, shape);

    const QFont title = ContentStyle::weighted(TypeStyle::islandBody(), QFont::DemiBold);
    const QFont caption = TypeStyle::islandCaption();
    const int symbolSize = 18, gap = 4;
    const int titleH = QFontMetrics(title).height(), captionH = QFontMetrics(caption).height();
    int y = (height() - (symbolSize + gap + titleH + gap + captionH)) / 2;
    painter.drawPixmap(QRect((width() - symbolSize) / 2, y, symbolSize, symbolSize),
                       Symbols::pixmap(m_symbol, symbolSize, p.primaryText, devicePixelRatioF()));
    y += symbolSize + gap;
    painter.setPen(p.primaryText);
    painter.setFont(title);
    const QRect titleRect(4, y, width() - 8, titleH);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::TextSingleLine,
                     TextFit::elided(this, text(), QFontMetrics(title), titleRect.width()));
    y += titleH + gap;
    painter.setPen(p.secondaryText);
    painter.setFont(caption);
    painter.drawText(QRect(4, y, width() - 8, captionH), Qt::AlignHCenter | Qt::TextSingleLine, m_subtitle);
}

ZeruPlainButton::ZeruPlainButton(const QString& text, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    if (!symbol.isEmpty()) {
        setToolTip(ContentStyle::plainToolTip(text));
        setAccessibleName(text);
    }
    ContentStyle::onPaletteChange(this, [this] { update(); });
}

QSize ZeruPlainButton::sizeHint() const
{
    if (!m_symbol.isEmpty())
        return {14, 14};
    const QFontMetrics m(TypeStyle::islandLabel());
    return {m.horizontalAdvance(text()) + 2, m.height()};
}

void ZeruPlainButton::paintEvent(QPaintEvent*)
{
    const IslandPalette p = IslandTheme::shared().palette();
    QPainter painter(this);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    if (!m_symbol.isEmpty()) {
        const int s = std::min(width(), height());
        painter.drawPixmap(QRect((width() - s) / 2, (height() - s) / 2, s, s),
                           Symbols::pixmap(m_symbol, s, p.secondaryText, devicePixelRatioF()));
        return;
    }
    painter.setPen(p.accentText);
    painter.setFont(TypeStyle::islandLabel());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

ZeruSpinner::ZeruSpinner(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void ZeruSpinner::showEvent(QShowEvent*) { m_timer.start(); }
void ZeruSpinner::hideEvent(QHideEvent*) { m_timer.stop(); }

void ZeruSpinner::paintEvent(QPaintEvent*)
{
    const IslandPalette p = IslandTheme::shared().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(p.separator, 2));
    painter.drawEllipse(box);
    painter.setPen(QPen(p.accentText, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -m_angle * 16, 90 * 16);
}

QLineEdit* zeruField(const QString& placeholder, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setPlaceholderText(placeholder);
    field->setFixedWidth(52);
    field->setFont(TypeStyle::islandCaption());
    const auto restyle = [field] {
        const IslandPalette p = IslandTheme::shared().palette();
        field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                                            " padding: 2px 4px; }")
                                 .arg(p.field.name(QColor::HexArgb), p.primaryText.name(QColor::HexArgb),
                                      p.separator.name(QColor::HexArgb)));
        QPalette pal = field->palette();
        pal.setColor(QPalette::PlaceholderText, p.tertiaryText);
        field->setPalette(pal);
    };
    restyle();
    ContentStyle::onPaletteChange(field, restyle);
    return field;
}

QWidget* zeruThumbnail(const QList<QUrl>& files, QWidget* parent)
{
    auto* frame = new SurfaceFrame(IslandSurfaceTone::plain, parent);
    frame->setObjectName(QStringLiteral("zeruThumbnail"));
    frame->setFixedSize(84, 96);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    auto* icon = new QLabel(frame);
    QPixmap picture = files.isEmpty() ? QPixmap() : Symbols::fileIcon(files.first().toLocalFile()).pixmap(56, 56);
    if (picture.isNull()) {
        // No icon for the file's type: the symbol of its kind.
        const ZeruEngine::Kind kind = files.isEmpty() ? ZeruEngine::Kind::other : ZeruEngine::kind(files.first());
        const QString symbol = kind == ZeruEngine::Kind::image   ? QStringLiteral("photo")
                               : kind == ZeruEngine::Kind::video ? QStringLiteral("film")
                               : kind == ZeruEngine::Kind::audio ? QStringLiteral("music.note")
                               : kind == ZeruEngine::Kind::pdf   ? QStringLiteral("doc.text")
                                                                 : QStringLiteral("doc");
        Symbols::setPixmap(icon, symbol, 40, Symbols::Ink::island(&IslandPalette::secondaryText));
    } else {
        icon->setPixmap(picture);
    }
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    if (files.size() >= 2) {
        auto* more = ContentStyle::text(QStringLiteral("+") + QString::number(files.size() - 1), TypeStyle::islandLabel(),
                                        ContentStyle::Role::secondary, frame);
        more->setObjectName(QStringLiteral("zeruMore"));
        column->addWidget(more, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return frame;
}
