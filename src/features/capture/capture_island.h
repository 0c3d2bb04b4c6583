#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class HotKeys;
class ScreenCapture;
class ScreenRecorder;
class ScreenshotShelf;

// Screenshots and recording as the island shows them. Each part works on the
// program's objects it is given, which outlive it. Main thread only.

/// The card of the screenshot just taken, while it waits on the shelf.
class ScreenshotIsland final : public IslandCardPart {
public:
    explicit ScreenshotIsland(IslandReach<ScreenshotShelf> shelf);
    void watch(QObject* context, std::function<void()> changed) override;
    bool showsCard() const override;
    QWidget* card(QWidget* parent) override;

private:
    IslandReach<ScreenshotShelf> m_shelf;
};

/// The files page's capture strip: the three captures, the recorder and the
/// shortcuts bound to the captures.
class CaptureIsland final : public IslandCapture {
public:
    CaptureIsland(IslandReach<ScreenCapture> capture, IslandReach<ScreenRecorder> recorder, IslandReach<HotKeys> keys);
    void watch(QObject* context, std::function<void()> changed) override;
    void capture(const QString& mode) override;
    bool recording() const override;
    bool waitingForDesktop() const override;
    void toggleRecording() override;
    std::optional<QString> shortcut(const QString& action) const override;

private:
    IslandReach<ScreenCapture> m_capture;
    IslandReach<ScreenRecorder> m_recorder;
    IslandReach<HotKeys> m_keys;
};

QUELLIX_EXPORT_END
