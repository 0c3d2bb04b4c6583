#include "platform/screen_source.h"

#include <QGuiApplication>
#include <QScreen>

QList<QRect> ScreenSource::desktopDisplays()
{
    QList<QRect> result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : screens) {
        const qreal ratio = s->devicePixelRatio();
        const QRect g = s->geometry();
        const QRect native(QPoint(qRound(g.x() * ratio), qRound(g.y() * ratio)),
                           QSize(qRound(g.width() * ratio), qRound(g.height() * ratio)));
        if (s == primary)
            result.prepend(native);
        else
            result.append(native);
    }
    return result;
}
