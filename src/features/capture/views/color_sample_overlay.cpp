#include "features/capture/views/color_sample_overlay.h"

#include "features/capture/rules/color_formats.h"
#include "ui/overlay_finish.h"
#include "ui/type_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ColorSampleOverlay::ColorSampleOverlay(QImage frozen, QRect geometry, std::function<void(std::optional<QString>)> done)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::Tool),
      m_frozen(std::move(frozen)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("colorSampleOverlay"));
    setWindowTitle(QStringLiteral("Quellix Farbpipette"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setGeometry(geometry);
}

QString ColorSampleOverlay::colorAt(const QPoint& local) const
{
    if (width() <= 0 || height() <= 0 || m_frozen.isNull())
        return {};
    const int x = qBound(0, local.x() * m_frozen.width() / width(), m_frozen.width() - 1);
    const int y = qBound(0, local.y() * m_frozen.height() / height(), m_frozen.height() - 1);
    const QColor c = m_frozen.pixelColor(x, y).toRgb();
    return ColorHex::string(c.redF(), c.greenF(), c.blueF());
}

void ColorSampleOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    // Bypassing the window manager, the overlay takes the keys itself.
    grabKeyboard();
}

void ColorSampleOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(rect(), m_frozen);
    if (!rect().contains(m_pointer))
        return;
    // A magnified square of 11 × 11 pixels beside the pointer, and the colour's text.
    const int zoom = 10, cells = 11, side = zoom * cells;
    QRect lens(m_pointer + QPoint(24, 24), QSize(side, side + 22));
    if (lens.right() > width())
        lens.moveRight(m_pointer.x() - 24);
    if (lens.bottom() > height())
        lens.moveBottom(m_pointer.y() - 24);
    const QRect source(m_pointer.x() * m_frozen.width() / qMax(1, width()) - cells / 2,
                       m_pointer.y() * m_frozen.height() / qMax(1, height()) - cells / 2, cells, cells);
    p.fillRect(lens, Qt::black);
    p.drawImage(QRect(lens.topLeft(), QSize(side, side)), m_frozen.copy(source));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(QRect(lens.topLeft() + QPoint(zoom * (cells / 2), zoom * (cells / 2)), QSize(zoom, zoom)));
    p.setFont(TypeStyle::islandCode());
    p.drawText(QRect(lens.left(), lens.top() + side, side, 22), Qt::AlignCenter, colorAt(m_pointer));
}

void ColorSampleOverlay::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position().toPoint();
    update();
}

void ColorSampleOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        finish(colorAt(event->position().toPoint()));
    else if (event->button() == Qt::RightButton)
        finish(std::nullopt);
}

void ColorSampleOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        finish(std::nullopt);
}

void ColorSampleOverlay::finish(std::optional<QString> hex)
{
    OverlayFinish::finish(*this, m_finished, m_done, hex.has_value() && hex->isEmpty() ? std::nullopt : hex);
}
