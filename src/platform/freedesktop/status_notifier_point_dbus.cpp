#include "platform/status_notifier_point.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <limits>
#include <utility>

// Qt's D-Bus shows each method call to these hooks on the main thread before
// it delivers the call. Qt exports it (its own tests use it); no header
// declares it.
QT_BEGIN_NAMESPACE
extern Q_DBUS_EXPORT void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));
QT_END_NAMESPACE

namespace {

bool watching = false;
std::optional<QPoint> latest;

void noteItemCall(const QDBusMessage& call)
{
    // Calls a thread of ours makes to itself are shown on that thread; the
    // host's come on the main thread, where the point is read.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (call.type() != QDBusMessage::MethodCallMessage || call.path() != u"/StatusNotifierItem"
        || call.signature() != u"ii")
        return;
    if (!call.interface().isEmpty() && call.interface() != u"org.kde.StatusNotifierItem")
        return;
    const QString member = call.member();
    if (member != u"ContextMenu" && member != u"Activate" && member != u"SecondaryActivate")
        return;
    // The hook sees each call before its delivery, and the host's calls come
    // in order: the point noted last is that of the call being delivered.
    latest = QPoint(call.arguments().at(0).toInt(), call.arguments().at(1).toInt());
}

qint64 squaredDistance(const QRect& area, QPoint p)
{
    const qint64 dx = p.x() < area.left() ? area.left() - p.x() : p.x() > area.right() ? p.x() - area.right() : 0;
    const qint64 dy = p.y() < area.top() ? area.top() - p.y() : p.y() > area.bottom() ? p.y() - area.bottom() : 0;
    return dx * dx + dy * dy;
}

} // namespace

void StatusNotifierPoint::watch()
{
    if (std::exchange(watching, true))
        return;
    qDBusAddSpyHook(&noteItemCall);
}

std::optional<QPoint> StatusNotifierPoint::take()
{
    return std::exchange(latest, std::nullopt);
}

QPoint StatusNotifierPoint::onScreen(QPoint native)
{
    // A screen of Qt keeps its top left corner in the window system's
    // pixels and spans its size times its pixel ratio of them.
    QScreen* nearest = nullptr;
    QRect nearestArea;
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const QRect area(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        const qint64 d = squaredDistance(area, native);
        if (d < best) {
            best = d;
            nearest = screen;
            nearestArea = area;
        }
    }
    if (!nearest)
        return native;
    const QPoint inside(std::clamp(native.x(), nearestArea.left(), nearestArea.right()),
                        std::clamp(native.y(), nearestArea.top(), nearestArea.bottom()));
    const qreal ratio = nearest->devicePixelRatio();
    const QPoint origin = nearestArea.topLeft();
    const QPoint logical = origin + QPoint(qRound((inside.x() - origin.x()) / ratio), qRound((inside.y() - origin.y()) / ratio));
    // Rounding may land a pixel past the edge.
    const QRect g = nearest->geometry();
    return {std::clamp(logical.x(), g.left(), g.right()), std::clamp(logical.y(), g.top(), g.bottom())};
}
