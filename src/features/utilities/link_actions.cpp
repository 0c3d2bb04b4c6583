#include "features/utilities/link_actions.h"

#include "core/prefs.h"
#include "core/toasts.h"
#include "kit/clipboard_formats.h"
#include "features/utilities/rules/clean_link.h"
#include "platform/clipboard_watch.h"

#include "platform/clipboard_access.h"

#include <QMimeData>

LinkActions::LinkActions(Prefs& prefs, ClipboardWatch& watch, OpenPane openPane, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_watch(watch), m_openPane(std::move(openPane))
{
}

void LinkActions::cleanClipboard()
{
    ClipboardAccess::shared().readText(this, [this](const ClipboardRead& read) {
        // Nothing to clean in an empty clipboard, nothing in one we may not read.
        if (read.status != ClipboardRead::Status::read) {
            Toasts::show(Toast(QStringLiteral("link"), read.notice(), true), 6);
            return;
        }
        cleanClipboard(read.data.get());
    });
}

void LinkActions::cleanClipboard(const QMimeData* current)
{
    const QString text = current && current->hasText() ? current->text() : QString();
    const auto cleaned = m_prefs.modules().contains(Module::links) ? CleanLink::clean(text) : std::nullopt;
    if (!cleaned) {
        m_openPane();
        return;
    }
    // Writing back an unchanged link would only lose the copy's other
    // formats (a picture, rich text).
    if (*cleaned == text) {
        Toasts::show(Toast(QStringLiteral("link"), QStringLiteral("Link enthält keine entfernbaren Tracking-Parameter"), false), 4);
        return;
    }
    m_watch.write(cleanedCopy(*cleaned, current), [](bool copied) {
        Toasts::show(copied ? Toast(QStringLiteral("link"), ClipboardAccess::copiedText(QStringLiteral("Bereinigter Link")), false)
                            : Toast(QStringLiteral("exclamationmark.triangle"), ClipboardAccess::refusedWriteText(), true),
                     copied ? 4 : 6);
    });
}

QMimeData* LinkActions::cleanedCopy(const QString& text, const QMimeData* from)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (!from)
        return data;
    for (const QString& format : from->formats()) {
        if (format == QLatin1String(ClipboardFormats::passwordHint) || format.startsWith(u"org.nspasteboard.")
            || format == QLatin1String(ClipboardFormats::transientMarker))
            data->setData(format, from->data(format));
    }
    return data;
}
