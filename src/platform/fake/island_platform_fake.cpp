#include "platform/fake/island_platform_fake.h"

#include <QCursor>
#include <QWindow>

void FakeIslandWindowSystem::giveKeyboard(QWindow* window)
{
    keyboard = window;
    if (window)
        window->requestActivate();
}

void FakeIslandWindowSystem::resignKeyboard(QWindow* window)
{
    if (keyboard == window)
        keyboard = nullptr;
}

QPoint FakePointerWatch::position() const
{
    return pos ? *pos : QCursor::pos();
}
