#include "features/capture/screen_capture.h"

#include "core/memory_return.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/capture/capture_services.h"
#include "features/capture/png_writer.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/service/capture_files.h"
#include "features/capture/views/capture_overlay.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "platform/clipboard_access.h"
#include "platform/window_system.h"

#include <QFutureWatcher>
#include <QTimeZone>
#include <QTimer>
#include <QtConcurrent>

#include <utility>

namespace {

struct Saved {
    std::optional<QString> path;
    QString error;
    QByteArray png;
};

ScreenCapture::Abort showOverlay(ScreenCapture::Mode mode, const ScreenshotTool::Frozen& frozen,
                                 std::function<void(std::optional<CapturePlan::Choice>)> chosen)
{
    auto windowAt = [](const QPoint& at) -> CaptureOverlay::Window {
        WindowSystem& windows = WindowSystem::shared();
        const quint32 id = windows.clientAt(at);
        if (id == 0)
            return {};
        const std::optional<ClientWindow> client = windows.client(id);
        return client ? CaptureOverlay::Window{id, client->frame} : CaptureOverlay::Window{};
    };
    QPointer<CaptureOverlay> overlay = new CaptureOverlay(mode, frozen.image, frozen.geometry, windowAt, std::move(chosen));
    overlay->show();
    overlay->raise();
    return [overlay] {
        if (overlay)
            overlay->cancel();
    };
}

/// The desktop's screenshot route, the overlay to choose with, the island,
/// the clipboard and the shelf.
class DesktopCaptureEnvironment final : public ScreenCapture::Environment {
public:
    explicit DesktopCaptureEnvironment(CaptureServices& services) : m_services(services) {}

    ScreenshotTool& tool() override { return *m_tool; }
    ScreenCapture::Abort choose(ScreenCapture::Mode mode, const ScreenshotTool::Frozen& frozen,
                                std::function<void(std::optional<CapturePlan::Choice>)> chosen) override
    {
        return showOverlay(mode, frozen, std::move(chosen));
    }
    WindowSystem::PictureLease keepWindowPictures() override { return WindowSystem::shared().keepPictures(); }
    QImage windowPicture(quint32 window) override
    {
        WindowSystem& windows = WindowSystem::shared();
        const std::optional<ClientWindow> client = windows.client(window);
        return client ? windows.picture(window, client->frame.size()) : QImage();
    }
    QString folder() const override { return m_services.saveFolder(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    bool islandOpen() const override { return IslandModel::shared().isOpen(); }
    void closeIsland() override { IslandController::shared().close(); }
    bool islandModuleOn() const override { return Prefs::shared().modules().contains(Module::island); }
    void shelve(const QString& path, bool copied) override
    {
        using Copy = ScreenshotShelf::Copy;
        ScreenshotShelf::shared().show(
            path, !copied ? Copy::failed : ClipboardAccess::shared().confirmsWrites() ? Copy::copied : Copy::unconfirmed);
    }
    void copyImage(const QImage& image, const QByteArray& png, std::function<void(bool)> done) override
    {
        ClipboardAccess::shared().writeImage(image, png, nullptr, std::move(done));
    }
    void toast(const Toast& toast, double seconds) override { Toasts::show(toast, seconds); }
    int islandDelayMilliseconds() const override { return 350; }
    int chooseLimitMilliseconds() const override { return 600 * 1000; }

private:
    CaptureServices& m_services;
    std::unique_ptr<ScreenshotTool> m_tool = ScreenshotTool::create();
};

} // namespace

ScreenCapture& ScreenCapture::shared()
{
    static DesktopCaptureEnvironment env(CaptureServices::shared());
    static auto* instance = new ScreenCapture(env);
    return *instance;
}

ScreenCapture::ScreenCapture(Environment& environment, QObject* parent) : QObject(parent), m_env(environment)
{
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] {
        const bool choosing = bool(m_abort);
        if (m_abort)
            std::exchange(m_abort, {})();
        fail(choosing ? QStringLiteral("Die Auswahl blieb zu lange offen.")
                      : QStringLiteral("Der Desktop hat nicht rechtzeitig geantwortet."));
    });
}

void ScreenCapture::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged(running);
}

QString ScreenCapture::unavailableText()
{
    return QStringLiteral("Bildschirmfotos brauchen eine X11-Sitzung oder das Bildschirmfoto-Portal des Desktops.");
}

void ScreenCapture::capture(Mode mode, std::function<void(Outcome)> done)
{
    start(mode, true, std::move(done));
}

void ScreenCapture::take(Mode mode, std::function<void(Outcome)> done)
{
    start(mode, false, std::move(done));
}

void ScreenCapture::start(Mode mode, bool keep, std::function<void(Outcome)> done)
{
    if (m_running) {
        if (done)
            done(Outcome{Result::cancelled, {}});
        return;
    }
    setRunning(true);
    m_done = std::move(done);
    m_keep = keep;
    const quint64 turn = ++m_turn;
    if (!m_env.tool().available()) {
        // Missing at the last look is no answer for now: a portal started
        // since is used at once.
        m_env.tool().recheck([this, mode, turn](bool present) {
            if (turn != m_turn || !m_running)
                return;
            if (present) {
                begin(mode);
                return;
            }
            m_env.toast(Toast(QStringLiteral("lock.shield"), unavailableText(), true), 8);
            finish(Outcome{Result::notAllowed, {}});
        });
        return;
    }
    begin(mode);
}

void ScreenCapture::begin(Mode mode)
{
    // Covered parts of a window are kept from now on, so the window the
    // user picks comes back whole; the keeping ends with the capture.
    if (mode != Mode::screen)
        m_windowPictures = m_env.keepWindowPictures();
    const quint64 turn = m_turn;
    if (m_env.islandOpen()) {
        // The island must not be in the picture.
        m_env.closeIsland();
        QTimer::singleShot(m_env.islandDelayMilliseconds(), this, [this, mode, turn] {
            if (turn == m_turn && m_running)
                grabNow(mode);
        });
    } else {
        grabNow(mode);
    }
}

void ScreenCapture::grabNow(Mode mode)
{
    const std::optional<int> display = mode == Mode::screen ? m_env.tool().displayUnderPointer() : std::nullopt;
    const quint64 turn = m_turn;
    // A desktop that asks the user first answers later, or never: the
    // choice's limit holds for it too.
    m_limit->start(m_env.chooseLimitMilliseconds());
    m_env.tool().take(CapturePlan::request(mode, display), [this, turn, mode](ScreenshotTool::Answer answer) {
        if (turn != m_turn || !m_running)
            return;
        if (answer.status == ScreenshotTool::Answer::Status::cancelled) {
            finish(Outcome{Result::cancelled, {}});
            return;
        }
        if (answer.status != ScreenshotTool::Answer::Status::taken || answer.frozen.image.isNull()) {
            // The tool may have learnt only now that no portal is there (the
            // first picture after a start, before its probe had answered).
            fail(!m_env.tool().available() ? unavailableText()
                 : m_env.tool().asksFirst() ? QStringLiteral("Das Bildschirmfoto-Portal des Desktops lieferte kein Bild.")
                                            : QStringLiteral("Der Bildschirm liess sich nicht lesen."));
            return;
        }
        if (mode == Mode::screen || answer.chosen) {
            m_limit->stop();
            deliver(answer.frozen.image);
            return;
        }
        choose(mode, answer.frozen);
    });
}

void ScreenCapture::choose(Mode mode, const ScreenshotTool::Frozen& frozen)
{
    const quint64 turn = m_turn;
    m_abort = m_env.choose(mode, frozen, [this, turn, image = frozen.image](std::optional<CapturePlan::Choice> chosen) {
        if (turn != m_turn || !m_running)
            return;
        m_limit->stop();
        m_abort = {};
        if (!chosen || chosen->rect.isEmpty()) {
            finish(Outcome{Result::cancelled, {}});
            return;
        }
        if (chosen->window != 0) {
            // The window's own pixels, not what lies over it on screen.
            const bool kept = bool(m_windowPictures);
            const QImage own = kept ? m_env.windowPicture(chosen->window) : QImage();
            m_windowPictures.reset();
            if (!own.isNull()) {
                deliver(own);
                return;
            }
            m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"),
                              kept ? QStringLiteral("Das Fenster gab sein Bild nicht heraus: das Bild zeigt den Bildschirm an "
                                                   "seiner Stelle, auch was davor lag.")
                                  : QStringLiteral("Der X-Server gibt keine Fensterbilder heraus (XComposite fehlt): das Bild "
                                                   "zeigt den Bildschirm an der Stelle des Fensters, auch was davor lag."),
                              true),
                        6);
        }
        deliver(image.copy(chosen->rect));
    });
}

void ScreenCapture::deliver(const QImage& image)
{
    if (m_keep)
        save(image);
    else
        finish(Outcome{Result::taken, {}, image});
}

void ScreenCapture::save(const QImage& image)
{
    const QString folder = m_env.folder();
    const QString name = CapturePlan::fileName(m_env.now(), QTimeZone::systemTimeZone());
    auto* watcher = new QFutureWatcher<Saved>(this);
    const quint64 turn = m_turn;
    connect(watcher, &QFutureWatcher<Saved>::finished, this, [this, watcher, image, turn] {
        watcher->deleteLater();
        if (turn != m_turn)
            return;
        const Saved saved = watcher->result();
        if (!saved.path) {
            fail(saved.error);
            return;
        }
        const QString path = *saved.path;
        m_env.copyImage(image, saved.png, [this, turn, path](bool copied) {
            if (turn != m_turn)
                return;
            if (!copied)
                m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"),
                                  QStringLiteral("Bildschirmfoto gesichert, aber nicht kopiert: Der Desktop lässt Quellix gerade "
                                                 "nicht in die Zwischenablage schreiben."),
                                  true),
                            6);
            if (m_env.islandModuleOn())
                m_env.shelve(path, copied);
            finish(Outcome{Result::saved, path, {}, copied});
        });
    });
    watcher->setFuture(QtConcurrent::run([shot = image, folder, name]() mutable {
        // The screenshot's pixels and its PNG form go before the memory is
        // given back.
        const MemoryReturn::PictureJob back;
        const QImage picture = std::exchange(shot, {});
        const QByteArray png = PngWriter::encode(picture);
        Saved saved;
        if (png.isEmpty()) {
            saved.error = QStringLiteral("Das Bild liess sich nicht als PNG schreiben.");
            return saved;
        }
        saved.path = CaptureFiles::saveNew(folder, name, png, &saved.error);
        if (saved.path)
            saved.png = png;
        return saved;
    }));
}

void ScreenCapture::fail(const QString& why)
{
    const QString text = why.isEmpty() ? QStringLiteral("Bildschirmfoto fehlgeschlagen")
                                       : QStringLiteral("Bildschirmfoto fehlgeschlagen: ") + why;
    m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 6);
    finish(Outcome{Result::failed, {}});
}

void ScreenCapture::finish(Outcome outcome)
{
    m_limit->stop();
    m_abort = {};
    m_windowPictures.reset();
    ++m_turn;
    setRunning(false);
    if (auto done = std::exchange(m_done, {}))
        done(outcome);
}
