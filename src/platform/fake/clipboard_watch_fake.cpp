#include "platform/fake/clipboard_watch_fake.h"

#include <QClipboard>
#include <QGuiApplication>

FakeClipboardWatch::FakeClipboardWatch(bool available, QString notice, bool toolkit)
    : m_available(available), m_notice(std::move(notice)), m_toolkit(toolkit)
{
}

FakeClipboardWatch::~FakeClipboardWatch() = default;

void FakeClipboardWatch::write(QMimeData* data, ClipboardAccess::Written done)
{
    ++writes;
    content = true;
    if (m_toolkit && qGuiApp) {
        // The toolkit takes the data; keep a copy of what was written.
        written = std::make_unique<QMimeData>();
        for (const QString& format : data->formats())
            written->setData(format, data->data(format));
        ClipboardAccess::shared().write(data, this, std::move(done));
        return;
    }
    written.reset(data);
    if (done)
        done(true);
}

void FakeClipboardWatch::clear()
{
    ++clears;
    content = false;
    written.reset();
    if (m_toolkit && qGuiApp)
        ClipboardAccess::shared().clear();
}

void FakeClipboardWatch::offer(const ClipboardOffer& offer)
{
    content = offer.kind != ClipboardOffer::Kind::empty;
    if (running)
        Q_EMIT changed(offer);
}
