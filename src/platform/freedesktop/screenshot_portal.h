#pragma once

#include "kit/export.h"

#include "platform/screenshot_tool.h"

#include <QObject>

QUELLIX_EXPORT_BEGIN

class PortalCalls;

/// Screenshots through the desktop portal (Wayland sessions): one Screenshot
/// call per picture, the answer a Response on the call's request object with
/// the URI of a file the portal wrote. That file is read and removed; the
/// picture is handed on as any other grab. A whole-screen picture is taken
/// without asking (the portal may still show its own dialog); a window or an
/// area is chosen in the portal's interactive dialog. A response of 1 (the
/// user cancelled) or 2 (the dialog went away otherwise) counts as
/// cancelled. The same interface lets the user pick a colour on screen.
/// Main thread only.
class PortalScreenshotTool final : public QObject, public ScreenshotTool {
    Q_OBJECT
public:
    /// Pictures above this many pixels are refused unread.
    static constexpr qint64 maxPixels = 64LL * 1000 * 1000;

    explicit PortalScreenshotTool(QObject* parent = nullptr);

    /// Until the portal has said otherwise, a reachable session bus counts.
    /// A portal that was missing is asked again when its service appears on
    /// the bus and at the next picture or colour asked for.
    bool available() const override;
    /// Asks the portal again (one cheap call) wherever it was missing or not
    /// asked yet; a present one answers at once.
    void recheck(std::function<void(bool)> then) override;
    bool asksFirst() const override { return true; }
    /// A Wayland desktop tells no program where the pointer is.
    QPoint pointer() const override { return {}; }
    std::optional<int> displayUnderPointer() const override { return std::nullopt; }
    /// The portal answers through take() only.
    std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest&) override { return std::nullopt; }
    void take(const CapturePlan::ScreenshotRequest& request, std::function<void(Answer)> done) override;
    /// The portal's PickColor: the user picks a pixel in the desktop's own
    /// picker; its answer "color" is three doubles 0…1 (sRGB).
    bool picksColor() const override { return available(); }
    void pickColor(std::function<void(ColorPick)> done) override;

    /// The picture in the portal's file, which is removed once read; nothing
    /// (and the file kept) for a URI that is no local regular file, an image
    /// over the cap or one that does not decode. Blocking: any thread.
    static std::optional<QImage> readAndRemove(const QString& uri);

private:
    struct Pending {
        std::function<void(Answer)> done;
        bool interactive = false;
    };
    void answer(Pending pending, uint response, const QVariantMap& results);
    /// Asks whether the interface is there, up to `tries` times a second
    /// apart (PortalCalls::propertiesOnceThere); `then` (may be empty) hears
    /// the last answer.
    void probe(std::function<void(bool present)> then, int tries = 1);

    PortalCalls* m_calls;
    bool m_missing = false;
    /// Whether the portal has answered a probe yet: until then a shot or a
    /// colour waits for the probe's word, so that an absent portal is told
    /// as absent and not as one that refused.
    bool m_known = false;
};

QUELLIX_EXPORT_END
