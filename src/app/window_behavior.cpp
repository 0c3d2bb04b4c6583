#include "app/window_behavior.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

WindowHook* WindowHook::install(QWidget* window) { return new WindowHook(window); }

WindowHook::WindowHook(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

bool WindowHook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!m_shownOnce) {
            m_shownOnce = true;
            clear();
        }
        break;
    case QEvent::Close:
        m_reopened = true;
        break;
    case QEvent::WindowActivate:
        // Activation hands focus to the first control again, so the first
        // one after showing is cleared as well.
        if (m_reopened || !m_activatedOnce) {
            m_reopened = false;
            m_activatedOnce = true;
            clear();
        }
        break;
    default:
        break;
    }
    return false;
}

void WindowHook::clear()
{
    // Qt hands focus to the first control while showing; clear it after that.
    QTimer::singleShot(0, m_window, [window = QPointer<QWidget>(m_window)] {
        if (!window)
            return;
        if (QWidget* focused = window->focusWidget())
            focused->clearFocus();
    });
}

std::optional<int> WindowBehavior::screenContaining(QPoint point, const QList<QRect>& frames)
{
    for (int i = 0; i < frames.size(); ++i) {
        const QRect& f = frames.at(i);
        if (point.x() >= f.x() && point.x() <= f.x() + f.width() && point.y() >= f.y()
            && point.y() <= f.y() + f.height())
            return i;
    }
    return std::nullopt;
}

QScreen* WindowBehavior::screenWithMouse()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> frames;
    for (QScreen* screen : screens)
        frames << screen->geometry();
    if (const auto index = screenContaining(QCursor::pos(), frames))
        return screens.at(*index);
    return QGuiApplication::primaryScreen();
}

void WindowBehavior::centreOnScreenWithMouse(QWidget* window)
{
    QScreen* screen = screenWithMouse();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (frame.isEmpty())
        frame = QRect(QPoint(), window->size());
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
