#include "features/capture/color_samples.h"
#include "core/prefs_keys.h"

#include "platform/clipboard_access.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/capture/rules/capture_plan.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/capture/views/color_sample_overlay.h"
#include "features/capture/rules/color_formats.h"
#include "platform/screenshot_tool.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString recentKey = QString::fromLatin1(SettingsKey::colorsRecent);

void noPicker()
{
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"),
                       QStringLiteral("Die Farbpipette braucht eine X11-Sitzung oder die Farbauswahl des Desktop-Portals"),
                       true),
                 4);
}

/// On X11: a frozen picture of the display under the pointer, and a click on
/// it. Where the program cannot read the screen (Wayland), the desktop
/// portal's own colour picker.
void sampleOnScreen(std::function<void(std::optional<QString>)> done)
{
    static std::unique_ptr<ScreenshotTool> tool = ScreenshotTool::create();
    if (tool->picksColor()) {
        tool->pickColor([done](const ScreenshotTool::ColorPick& pick) {
            using Status = ScreenshotTool::ColorPick::Status;
            if (pick.status == Status::failed)
                noPicker();
            done(pick.status == Status::picked ? std::optional<QString>(ColorHex::string(pick.red, pick.green, pick.blue))
                                               : std::nullopt);
        });
        return;
    }
    if (!tool->available()) {
        noPicker();
        done(std::nullopt);
        return;
    }
    const std::optional<ScreenshotTool::Frozen> frozen =
        tool->grab(CapturePlan::request(CaptureMode::screen, tool->displayUnderPointer()));
    if (!frozen || frozen->image.isNull()) {
        done(std::nullopt);
        return;
    }
    auto* overlay = new ColorSampleOverlay(frozen->image, frozen->geometry, std::move(done));
    overlay->show();
    overlay->raise();
}

} // namespace

ColorSamples& ColorSamples::shared()
{
    static auto* instance = [] {
        Environment env;
        env.sampler = sampleOnScreen;
        env.format = [] { return Prefs::shared().colorCopyFormat(); };
        env.copyText = [](const QString& text, std::function<void(bool)> done) {
            ClipboardAccess::shared().writeText(text, nullptr, std::move(done));
        };
        env.toast = [](const Toast& toast, double seconds) { IslandModel::shared().show(toast, seconds); };
        env.closeIsland = [] {
            if (!IslandModel::shared().isOpen())
                return false;
            IslandController::shared().close();
            return true;
        };
        return new ColorSamples(Defaults::standard(), std::move(env));
    }();
    return *instance;
}

ColorSamples::ColorSamples(Defaults& store, Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_env(std::move(environment))
{
    m_recent = m_store.stringList(recentKey).mid(0, kept);
}

void ColorSamples::pick()
{
    if (m_picking)
        return;
    m_picking = true;
    const auto show = [this] {
        m_env.sampler([self = QPointer<ColorSamples>(this)](std::optional<QString> hex) {
            if (!self)
                return;
            self->m_picking = false;
            if (hex)
                self->add(*hex);
        });
    };
    if (m_env.closeIsland && m_env.closeIsland())
        QTimer::singleShot(m_env.islandDelayMs, this, show);
    else
        show();
}

void ColorSamples::add(const QString& hex)
{
    m_recent.removeAll(hex);
    m_recent.prepend(hex);
    if (m_recent.size() > kept)
        m_recent.resize(kept);
    m_store.set(recentKey, m_recent);
    Q_EMIT recentChanged();
    copy(hex);
}

void ColorSamples::copy(const QString& hex)
{
    const QString text = ColorHex::copyString(hex, m_env.format());
    m_env.copyText(text, [this, guard = QPointer<ColorSamples>(this), text](bool copied) {
        if (!guard)
            return;
        if (copied)
            m_env.toast(Toast(QStringLiteral("eyedropper"), ClipboardAccess::copiedText(text)), 4);
        else
            m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"), ClipboardAccess::refusedWriteText(), true), 6);
    });
}
