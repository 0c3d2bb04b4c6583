#pragma once

#include "kit/export.h"

#include "platform/screenshot_tool.h"

#include <QList>

QUELLIX_EXPORT_BEGIN

/// Hands out a picture it was given and records what it was asked for.
class FakeScreenshotTool final : public ScreenshotTool {
public:
    explicit FakeScreenshotTool(bool available = true) : m_available(available) {}
    bool available() const override { return m_available; }
    /// A portal found absent only once it was asked.
    void setAvailable(bool available) { m_available = available; }
    /// A portal started since the last answer: the next recheck finds it.
    bool comesOnRecheck = false;
    int rechecks = 0;
    void recheck(std::function<void(bool)> then) override
    {
        ++rechecks;
        if (comesOnRecheck)
            m_available = true;
        then(m_available);
    }
    QPoint pointer() const override { return at; }
    std::optional<int> displayUnderPointer() const override { return display; }
    std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest& request) override
    {
        requests.append(request);
        if (!m_available || picture.isNull())
            return std::nullopt;
        return Frozen{picture, QRect(QPoint(0, 0), picture.size())};
    }

    void take(const CapturePlan::ScreenshotRequest& request, std::function<void(Answer)> done) override
    {
        if (!later) {
            ScreenshotTool::take(request, std::move(done));
            return;
        }
        requests.append(request);
        waiting = std::move(done);
    }

    /// take() answers only when the test calls `waiting` (a desktop that
    /// asks the user first).
    bool later = false;
    std::function<void(Answer)> waiting;
    /// A null picture makes every grab fail.
    QImage picture;
    QPoint at;
    std::optional<int> display;
    QList<CapturePlan::ScreenshotRequest> requests;

private:
    bool m_available;
};

QUELLIX_EXPORT_END
