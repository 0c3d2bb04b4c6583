#pragma once

#include "kit/export.h"

#include "platform/screen_source.h"

#include <QByteArray>

QUELLIX_EXPORT_BEGIN

/// Hands out frames when told to and records what it was asked for.
class FakeScreenSource final : public ScreenSource {
public:
    bool available() const override { return isAvailable; }
    QString unavailableReason() const override { return QStringLiteral("Bildschirmaufnahmen brauchen eine X11-Sitzung."); }
    QPoint pointer() const override { return at; }
    QList<QRect> displays() const override { return screens; }
    void setShowsPointer(bool shown) override { pointerShown = shown; }
    bool start(const QRect& r, int fps, OnFrame onFrame, OnEnded onEnded, QString* error) override
    {
        if (failStart) {
            if (error)
                *error = QStringLiteral("kein Bild");
            return false;
        }
        region = r;
        rate = fps;
        m_frame = std::move(onFrame);
        m_ended = std::move(onEnded);
        running = true;
        return true;
    }
    void stop() override { running = false; }
    bool asksFirst() const override { return asks; }

    /// One grey frame of the region's size at `ns`.
    void emitFrame(qint64 ns, unsigned char grey = 0x80)
    {
        if (!running)
            return;
        QByteArray pixels(qsizetype(region.width()) * region.height() * 4, char(grey));
        m_frame(Frame{reinterpret_cast<const unsigned char*>(pixels.constData()), region.width() * 4, region.size(), ns});
    }
    /// The X server went away.
    void end()
    {
        running = false;
        if (m_ended)
            m_ended();
    }

    bool isAvailable = true;
    bool failStart = false;
    QPoint at;
    QList<QRect> screens{QRect(0, 0, 1366, 768)};
    QRect region;
    int rate = 0;
    bool running = false;
    bool pointerShown = true;
    bool asks = false;

private:
    OnFrame m_frame;
    OnEnded m_ended;
};

QUELLIX_EXPORT_END
