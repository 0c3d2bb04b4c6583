#include "features/input/views/key_label_window.h"

#include "ui/island_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

KeyLabelWindow::KeyLabelWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                          | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setWindowTitle(QStringLiteral("Tastenanzeige"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(labelSize);
}

void KeyLabelWindow::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Cleared, the window leaves the screen: without a compositor even a
    // window drawn clear shows as a black box above every other.
    if (m_text.isEmpty())
        hide();
    else
        update();
}

void KeyLabelWindow::placeOn(const QRect& available)
{
    move(available.center().x() + 1 - labelSize.width() / 2, available.bottom() + 1 - lift - labelSize.height());
    show();
    raise();
}

void KeyLabelWindow::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    const IslandPalette palette = IslandTheme::shared().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(30);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const int width = std::min(this->width(), metrics.horizontalAdvance(m_text) + 40);
    const int height = std::min(this->height(), metrics.height() + 16);
    const QRectF capsule((this->width() - width) / 2.0, (this->height() - height) / 2.0, width, height);
    QColor fill = palette.background;
    fill.setAlphaF(0.85f);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.fillPath(path, fill);
    p.setPen(palette.primaryText);
    p.drawText(capsule, Qt::AlignCenter, m_text);
}
