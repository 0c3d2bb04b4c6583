#pragma once

#include "kit/export.h"

#include "platform/screen_source.h"

#include <QByteArray>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <mutex>
#include <thread>

QUELLIX_EXPORT_BEGIN

class PortalCalls;
struct PipeWireFrame;
struct PipeWireModuleApi;

/// Screen recordings in a Wayland session through the desktop portal's
/// ScreenCast: a session for one monitor (the desktop may ask the user), its
/// PipeWire stream read by the PipeWire module, and a thread of its own that
/// hands on the newest picture at absolute ticks of CLOCK_MONOTONIC: extra
/// pictures are dropped, and the last one is repeated while the compositor
/// sends none because nothing changed, so the movie keeps its rate. The
/// choice is remembered for the rest of the run where the portal can, so a
/// second recording does not ask again. Made and used on the main thread.
class PortalScreenSource final : public QObject, public ScreenSource {
    Q_OBJECT
public:
    explicit PortalScreenSource(QObject* parent = nullptr);
    ~PortalScreenSource() override;

    /// Whether this session can reach a desktop portal, judged without a
    /// call: a session bus and the portal's service file.
    static bool portalInstalled();

    /// The part of a stream's pixels that shows `region` (root pixels), the
    /// stream showing `shown` (root pixels; empty when the portal did not
    /// say) in `pixels`. A region that is not inside the stream gets the
    /// whole stream, rounded down to an even size.
    static QRect cropFor(const QRect& region, const QRect& shown, const QSize& pixels);
    /// Copies `crop` of `frame` into `out` (BGRx, `size`, tightly packed),
    /// scaled to `size` where they differ.
    static void copyFrame(const PipeWireFrame& frame, const QRect& crop, QSize size, unsigned char* out);

    bool available() const override { return true; }
    QString unavailableReason() const override { return {}; }
    QPoint pointer() const override;
    QList<QRect> displays() const override { return desktopDisplays(); }
    void setShowsPointer(bool shown) override { m_showsPointer = shown; }
    bool start(const QRect& region, int fps, OnFrame onFrame, OnEnded onEnded, QString* error) override;
    void stop() override;
    QString endReason() const override { return m_reason; }
    bool asksFirst() const override { return true; }

private Q_SLOTS:
    void onSessionClosed(const QDBusMessage& message);

private:
    void selectSources(uint version, uint cursorModes);
    void startCast();
    void openRemote(quint32 node, const QRect& shown);
    void end(const QString& reason);
    void closeSession();
    void run();
    static void takeFrame(void* context, const PipeWireFrame* frame);
    static void streamEnded(void* context, const char* reason);

    PortalCalls* m_calls;
    const PipeWireModuleApi* m_module = nullptr;
    QString m_session;
    QRect m_region;
    int m_fps = 0;
    bool m_showsPointer = true;
    bool m_started = false;
    bool m_stopped = false;
    bool m_ended = false;
    QString m_reason;
    OnFrame m_onFrame;
    OnEnded m_onEnded;
    void* m_stream = nullptr;

    // The stream's thread alone.
    QByteArray m_incoming;
    QSize m_cropFor;
    // Shared by the stream's thread and the pacing thread.
    std::mutex m_lock;
    QByteArray m_latest;
    QRect m_shown;
    QRect m_crop;
    // m_latest holds a picture the pacing thread has not taken yet.
    bool m_fresh = false;
    std::atomic<bool> m_stop{false};
    std::thread m_pacer;
};

QUELLIX_EXPORT_END
