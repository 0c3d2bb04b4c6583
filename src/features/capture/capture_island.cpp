#include "features/capture/capture_island.h"

#include "core/hot_keys.h"
#include "features/capture/screen_capture.h"
#include "features/capture/screen_recorder.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/views/screenshot_card.h"

#include <QTimer>

// ---- the screenshot card ----------------------------------------------------------

ScreenshotIsland::ScreenshotIsland(IslandReach<ScreenshotShelf> shelf) : m_shelf(shelf) {}

void ScreenshotIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_shelf(), &ScreenshotShelf::latestChanged, context, changed);
}

bool ScreenshotIsland::showsCard() const
{
    return !m_shelf().latest().isEmpty();
}

QWidget* ScreenshotIsland::card(QWidget* parent)
{
    return new ScreenshotCard(m_shelf(), parent);
}

// ---- the capture strip --------------------------------------------------------------

CaptureIsland::CaptureIsland(IslandReach<ScreenCapture> capture, IslandReach<ScreenRecorder> recorder, IslandReach<HotKeys> keys)
    : m_capture(capture), m_recorder(recorder), m_keys(keys)
{
}

void CaptureIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_recorder(), &ScreenRecorder::isRecordingChanged, context, [changed] { changed(); });
    QObject::connect(&m_recorder(), &ScreenRecorder::startingChanged, context, [changed] { changed(); });
    // A shortcut bound while the strip shows reaches its help at once.
    QObject::connect(&m_keys(), &HotKeys::shortcutsChanged, context, [changed] { changed(); });
}

void CaptureIsland::capture(const QString& mode)
{
    // On a turn of its own: the press returns at once, and the capture
    // closes the island the button sits in.
    if (const std::optional<CaptureMode> m = CaptureModes::fromRaw(mode))
        QTimer::singleShot(0, &m_capture(), [this, m = *m] { m_capture().capture(m); });
}

bool CaptureIsland::recording() const
{
    return m_recorder().isRecording();
}

bool CaptureIsland::waitingForDesktop() const
{
    return m_recorder().isWaitingForDesktop();
}

void CaptureIsland::toggleRecording()
{
    m_recorder().toggle();
}

std::optional<QString> CaptureIsland::shortcut(const QString& action) const
{
    const std::optional<HotKeyAction> a = HotKeyActions::fromRawValue(action);
    if (!a)
        return std::nullopt;
    const std::optional<Shortcut> bound = m_keys().shortcut(*a);
    return bound ? std::optional<QString>(bound->display()) : std::nullopt;
}
