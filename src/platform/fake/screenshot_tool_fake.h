#pragma once

#include "platform/screenshot_tool.h"

#include <QList>

/// Hands out a picture it was given and records what it was asked for.
class FakeScreenshotTool final : public ScreenshotTool {
public:
    explicit FakeScreenshotTool(bool available = true) : m_available(available) {}
    bool available() const override { return m_available; }
    QPoint pointer() const override { return at; }
    std::optional<int> displayUnderPointer() const override { return display; }
    std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest& request) override
    {
        requests.append(request);
        if (!m_available || picture.isNull())
            return std::nullopt;
        return Frozen{picture, QRect(QPoint(0, 0), picture.size())};
    }

    /// A null picture makes every grab fail.
    QImage picture;
    QPoint at;
    std::optional<int> display;
    QList<CapturePlan::ScreenshotRequest> requests;

private:
    bool m_available;
};
