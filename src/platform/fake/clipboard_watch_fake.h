#pragma once

#include "kit/export.h"

#include "platform/clipboard_watch.h"

#include <QMimeData>

QUELLIX_EXPORT_BEGIN

/// A clipboard for tests and for sessions that cannot watch one: changes
/// come from offer(); writes and clears are kept for a look (and, with
/// `toolkit` set, also go to the application's clipboard, so pasting works).
class FakeClipboardWatch final : public ClipboardWatch {
    Q_OBJECT
public:
    explicit FakeClipboardWatch(bool available = true, QString notice = {}, bool toolkit = false);
    ~FakeClipboardWatch() override;

    bool available() const override { return m_available; }
    QString notice() const override { return m_notice; }
    void start() override { running = true; }
    void stop() override { running = false; }
    bool hasContent() const override { return content; }
    void write(QMimeData* data, ClipboardAccess::Written done) override;
    void clear() override;

    /// Another application offers this (reported while running).
    void offer(const ClipboardOffer& offer);

    bool running = false;
    bool content = false;
    /// What write() was given last; cleared by clear().
    std::unique_ptr<QMimeData> written;
    int writes = 0;
    int clears = 0;

private:
    bool m_available;
    QString m_notice;
    bool m_toolkit;
};

QUELLIX_EXPORT_END
