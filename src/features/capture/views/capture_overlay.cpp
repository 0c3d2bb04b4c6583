#include "features/capture/views/capture_overlay.h"

#include "ui/island_theme.h"
#include "ui/overlay_finish.h"
#include "ui/type_style.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CaptureOverlay::CaptureOverlay(CaptureMode mode, QImage frozen, QRect geometry,
                               std::function<Window(const QPoint&)> windowAt,
                               std::function<void(std::optional<CapturePlan::Choice>)> done)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::Tool),
      m_mode(mode == CaptureMode::window ? CaptureMode::window : CaptureMode::area), m_frozen(std::move(frozen)),
      m_geometry(geometry), m_windowAt(std::move(windowAt)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("captureOverlay"));
    setWindowTitle(QStringLiteral("Quellix Bildschirmfoto"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setGeometry(m_geometry);
}

QString CaptureOverlay::footer() const
{
    if (m_mode == CaptureMode::window)
        return QStringLiteral("Fenster anklicken · Leertaste: Ausschnitt aufziehen · Esc: Abbrechen");
    return QStringLiteral("Ausschnitt aufziehen · Leertaste: Fenster wählen · Esc: Abbrechen");
}

void CaptureOverlay::cancel()
{
    finish(std::nullopt);
}

void CaptureOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    // Bypassing the window manager, the overlay takes the keys itself.
    grabKeyboard();
}

namespace {

/// The rectangle dragged from one point to another: as many pixels wide and
/// high as the pointer moved.
QRect dragged(const QPoint& from, const QPoint& to)
{
    return QRect(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                 QSize(qAbs(to.x() - from.x()), qAbs(to.y() - from.y())));
}

} // namespace

CaptureOverlay::Window CaptureOverlay::windowUnder(const QPoint& local) const
{
    if (!m_windowAt)
        return {};
    const Window window = m_windowAt(mapToGlobal(local));
    const QRect frame = window.frame.translated(-m_geometry.topLeft()).intersected(rect());
    return frame.isEmpty() ? Window{} : Window{window.id, frame};
}

QRect CaptureOverlay::toPicture(const QRect& local) const
{
    const double sx = width() > 0 ? double(m_frozen.width()) / width() : 1;
    const double sy = height() > 0 ? double(m_frozen.height()) / height() : 1;
    const QRect scaled(qRound(local.x() * sx), qRound(local.y() * sy), qRound(local.width() * sx),
                       qRound(local.height() * sy));
    return scaled.intersected(m_frozen.rect());
}

void CaptureOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(rect(), m_frozen);
    // Dim all but the choice, which shows as it will be saved.
    QRegion dim(rect());
    if (!m_selection.isEmpty())
        dim -= QRegion(m_selection);
    p.setClipRegion(dim);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
    p.setClipping(false);
    if (!m_selection.isEmpty()) {
        QPen pen(IslandTheme::shared().palette().accent, 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m_selection).adjusted(-1, -1, 1, 1));
    }
    const QFont font = TypeStyle::islandCaption();
    p.setFont(font);
    const QString text = footer();
    const QFontMetrics fm(font);
    const QRect box(0, 0, fm.horizontalAdvance(text) + 32, fm.height() + 16);
    const QRect at(QPoint((width() - box.width()) / 2, height() - box.height() - 40), box.size());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 200));
    p.drawRoundedRect(at, box.height() / 2.0, box.height() / 2.0);
    p.setPen(Qt::white);
    p.drawText(at, Qt::AlignCenter, text);
}

void CaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (m_mode == CaptureMode::area) {
        m_pressAt = at;
        m_selection = QRect();
    }
    update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_mode == CaptureMode::window)
        m_selection = windowUnder(at).frame;
    else if (m_pressAt)
        m_selection = dragged(*m_pressAt, at).intersected(rect());
    update();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (m_mode == CaptureMode::window) {
        const Window window = windowUnder(at);
        if (!window.frame.isEmpty())
            finish(CapturePlan::Choice{toPicture(window.frame), window.id});
        return;
    }
    if (!m_pressAt)
        return;
    const QRect chosen = dragged(*m_pressAt, at).intersected(rect());
    m_pressAt.reset();
    // A click without a drag chooses nothing; the user may drag again.
    if (chosen.width() < 2 || chosen.height() < 2) {
        m_selection = QRect();
        update();
        return;
    }
    finish(CapturePlan::Choice{toPicture(chosen), 0});
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
    } else if (event->key() == Qt::Key_Space) {
        m_mode = m_mode == CaptureMode::window ? CaptureMode::area : CaptureMode::window;
        m_pressAt.reset();
        m_selection = m_mode == CaptureMode::window ? windowUnder(mapFromGlobal(QCursor::pos())).frame : QRect();
        update();
    }
}

void CaptureOverlay::finish(std::optional<CapturePlan::Choice> chosen)
{
    OverlayFinish::finish(*this, m_finished, m_done, chosen);
}
