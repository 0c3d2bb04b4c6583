#include "platform/screenshot_tool.h"

#include "platform/freedesktop/screenshot_portal.h"
#include "platform/x11/xcb_util.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {

/// Reads the root window through Qt's X connection (an xcb GetImage of the
/// display's part of it).
class X11ScreenshotTool final : public ScreenshotTool {
public:
    bool available() const override { return true; }
    QPoint pointer() const override { return QCursor::pos(); }
    std::optional<int> displayUnderPointer() const override
    {
        const QPoint at = pointer();
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (qsizetype i = 0; i < screens.size(); ++i) {
            if (screens.at(i)->geometry().contains(at))
                return int(i + 1);
        }
        return std::nullopt;
    }
    std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest& request) override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.isEmpty())
            return std::nullopt;
        int index = request.display.value_or(1) - 1;
        if (index < 0 || index >= screens.size())
            index = 0;
        QScreen* screen = screens.at(index);
        const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return std::nullopt;
        return Frozen{image, screen->geometry()};
    }
};

class UnavailableScreenshotTool final : public ScreenshotTool {
public:
    bool available() const override { return false; }
    QPoint pointer() const override { return {}; }
    std::optional<int> displayUnderPointer() const override { return std::nullopt; }
    std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest&) override { return std::nullopt; }
};

} // namespace

std::unique_ptr<ScreenshotTool> ScreenshotTool::create()
{
    // Under XWayland an X grab shows the X clients only.
    if (Xcb::isWaylandSession())
        return std::make_unique<PortalScreenshotTool>();
    if (Xcb::isX11Session() && QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11ScreenshotTool>();
    return std::make_unique<UnavailableScreenshotTool>();
}
