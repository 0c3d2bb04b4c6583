#include "platform/screen_source.h"

#include "core/thread_priority.h"
#include "platform/freedesktop/screen_cast_portal.h"
#include "platform/steady_ticks.h"
#include "platform/x11/xcb_util.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <optional>
#include <thread>

Q_LOGGING_CATEGORY(lcScreenSource, "ch.tarnwick.quellix.recording.source")

namespace {

/// Draws the pointer's premultiplied ARGB image over the frame.
void drawPointer(unsigned char* pixels, int stride, const QRect& region, const xcb_xfixes_get_cursor_image_reply_t* cursor)
{
    const uint32_t* image = xcb_xfixes_get_cursor_image_cursor_image(cursor);
    const int left = cursor->x - cursor->xhot - region.x();
    const int top = cursor->y - cursor->yhot - region.y();
    for (int cy = 0; cy < cursor->height; ++cy) {
        const int y = top + cy;
        if (y < 0 || y >= region.height())
            continue;
        unsigned char* row = pixels + qsizetype(y) * stride;
        for (int cx = 0; cx < cursor->width; ++cx) {
            const int x = left + cx;
            if (x < 0 || x >= region.width())
                continue;
            const uint32_t argb = image[cy * cursor->width + cx];
            const unsigned alpha = argb >> 24;
            if (alpha == 0)
                continue;
            unsigned char* px = row + x * 4;
            const unsigned src[3] = {argb & 0xff, (argb >> 8) & 0xff, (argb >> 16) & 0xff};
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<unsigned char>(std::min(255u, src[c] + px[c] * (255 - alpha) / 255));
        }
    }
}

/// Grabs through MIT-SHM on a connection of its own, on a thread that wakes
/// at steady ticks.
class X11ScreenSource final : public ScreenSource {
public:
    ~X11ScreenSource() override { stop(); }

    bool available() const override { return true; }
    QString unavailableReason() const override { return {}; }
    QPoint pointer() const override { return QCursor::pos(); }
    QList<QRect> displays() const override { return desktopDisplays(); }

    void setShowsPointer(bool shown) override { m_showPointer = shown; }

    bool start(const QRect& region, int fps, OnFrame onFrame, OnEnded onEnded, QString* error) override
    {
        auto fail = [&](const char* why) {
            if (error)
                *error = QString::fromLatin1(why);
            qCWarning(lcScreenSource) << why;
            release();
            return false;
        };
        if (m_thread.joinable() || region.isEmpty() || fps < 1)
            return fail("bad request");
        m_c = Xcb::ownConnection();
        if (!m_c)
            return fail("no X connection");
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        if (!screen)
            return fail("no X screen");
        m_root = screen->root;
        int bpp = 0;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
            if (it.data->depth == screen->root_depth)
                bpp = it.data->bits_per_pixel;
        }
        if (bpp != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return fail("root window is not 32-bit little-endian");
        m_region = region.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
        if (m_region.width() < 2 || m_region.height() < 2)
            return fail("region outside the screen");
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_c, &xcb_shm_id);
        if (!shm || !shm->present)
            return fail("no MIT-SHM");
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_c, &xcb_xfixes_id);
        m_pointer = m_showPointer && fixes && fixes->present;
        if (m_pointer)
            std::free(xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 4, 0), nullptr));

        m_stride = m_region.width() * 4;
        m_shmId = shmget(IPC_PRIVATE, size_t(m_stride) * size_t(m_region.height()), IPC_CREAT | 0600);
        if (m_shmId < 0)
            return fail("shmget failed");
        void* at = shmat(m_shmId, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1))
            return fail("shmat failed");
        m_pixels = static_cast<unsigned char*>(at);
        m_seg = xcb_generate_id(m_c);
        xcb_generic_error_t* attachError = xcb_request_check(m_c, xcb_shm_attach_checked(m_c, m_seg, uint32_t(m_shmId), 0));
        // Marked for removal at once: the segment goes when both sides let go,
        // also when this process dies.
        shmctl(m_shmId, IPC_RMID, nullptr);
        if (attachError) {
            std::free(attachError);
            m_seg = 0;
            return fail("X server refused the shared memory");
        }
        m_stop = false;
        m_thread = std::thread([this, fps, onFrame = std::move(onFrame), onEnded = std::move(onEnded)] {
            run(fps, onFrame, onEnded);
        });
        return true;
    }

    void stop() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        release();
    }

private:
    void run(int fps, const OnFrame& onFrame, const OnEnded& onEnded)
    {
        pthread_setname_np(pthread_self(), "quellix-grab");
        ThreadPriority::raise(ThreadPriority::currentThread(), ThreadPriority::grabNice);
        warmUp();
        // A grab held up by a writer that is behind comes late, stamped when
        // it was taken: the writer gives it the slot it belongs to, as it
        // would for a grab that the machine held up.
        SteadyTicks ticks(fps);
        // The first grab a frame after: while the server filled the segment
        // it drew nothing for the other programs, and a grab at once would
        // show the picture of before (a slot of the movie lost at its start).
        ticks.advance();
        while (!m_stop) {
            ticks.wait();
            if (m_stop)
                break;
            const qint64 stamp = SteadyTicks::nowNs();
            // The picture and the pointer asked for at once: one wait for the
            // server, which on busy cores may take its turn late.
            const xcb_shm_get_image_cookie_t asked = askPicture();
            const std::optional<xcb_xfixes_get_cursor_image_cookie_t> pointerAsked =
                m_pointer ? std::optional(xcb_xfixes_get_cursor_image(m_c)) : std::nullopt;
            xcb_generic_error_t* e = nullptr;
            auto* image = xcb_shm_get_image_reply(m_c, asked, &e);
            std::free(e);
            xcb_xfixes_get_cursor_image_reply_t* cursor =
                pointerAsked ? xcb_xfixes_get_cursor_image_reply(m_c, *pointerAsked, nullptr) : nullptr;
            if (!image) {
                std::free(cursor);
                if (xcb_connection_has_error(m_c)) {
                    if (!m_stop && onEnded)
                        onEnded();
                    return;
                }
            } else {
                std::free(image);
                if (cursor) {
                    drawPointer(m_pixels, m_stride, m_region, cursor);
                    std::free(cursor);
                }
                onFrame(Frame{m_pixels, m_stride, m_region.size(), stamp});
            }
            ticks.advance();
        }
    }

    /// The region's picture, into the segment.
    xcb_shm_get_image_cookie_t askPicture() const
    {
        return xcb_shm_get_image(m_c, m_root, int16_t(m_region.x()), int16_t(m_region.y()), uint16_t(m_region.width()),
                                 uint16_t(m_region.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0);
    }

    /// The server fills the pages of a fresh segment on its first grab, which
    /// takes many times as long as the grabs after it (the full screen: eight
    /// to nine milliseconds against about one, 15 to 40 on busy cores), and
    /// the first frame would show a later moment than its stamp says. One
    /// grab before the first tick pays for that, and reading a byte of each
    /// page maps them on this side; its picture is not used.
    void warmUp()
    {
        xcb_generic_error_t* e = nullptr;
        std::free(xcb_shm_get_image_reply(m_c, askPicture(), &e));
        std::free(e);
        const size_t size = size_t(m_stride) * size_t(m_region.height());
        unsigned char seen = 0;
        for (size_t at = 0; at < size; at += 4096)
            seen |= static_cast<volatile unsigned char*>(m_pixels)[at];
        (void)seen;
    }

    void release()
    {
        if (m_c && m_seg)
            xcb_shm_detach(m_c, m_seg);
        m_seg = 0;
        if (m_pixels)
            shmdt(m_pixels);
        m_pixels = nullptr;
        m_shmId = -1;
        if (m_c)
            xcb_disconnect(m_c);
        m_c = nullptr;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_shm_seg_t m_seg = 0;
    int m_shmId = -1;
    unsigned char* m_pixels = nullptr;
    int m_stride = 0;
    QRect m_region;
    bool m_pointer = false;
    bool m_showPointer = true;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

/// Sessions without a display, and Wayland without a desktop portal.
class UnavailableScreenSource final : public ScreenSource {
public:
    explicit UnavailableScreenSource(QString reason) : m_reason(std::move(reason)) {}
    bool available() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    QPoint pointer() const override { return {}; }
    QList<QRect> displays() const override { return {}; }
    void setShowsPointer(bool) override {}
    bool start(const QRect&, int, OnFrame, OnEnded, QString* error) override
    {
        if (error)
            *error = unavailableReason();
        return false;
    }
    void stop() override {}

private:
    QString m_reason;
};

} // namespace

std::unique_ptr<ScreenSource> ScreenSource::create()
{
    if (!Xcb::isWaylandSession()) {
        if (Xcb::isX11Session())
            return std::make_unique<X11ScreenSource>();
        return std::make_unique<UnavailableScreenSource>(QStringLiteral("Bildschirmaufnahmen brauchen eine X11-Sitzung."));
    }
    // The island runs through XWayland there, whose root window shows only
    // X clients: the compositor hands out the screen through the portal.
    if (PortalScreenSource::portalInstalled())
        return std::make_unique<PortalScreenSource>();
    return std::make_unique<UnavailableScreenSource>(QStringLiteral(
        "Bildschirmaufnahmen brauchen unter Wayland das Desktop-Portal mit Bildschirmfreigabe (xdg-desktop-portal)."));
}
