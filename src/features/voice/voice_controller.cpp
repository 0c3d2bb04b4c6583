#include "features/voice/voice_controller.h"

#include "features/clipboard/rules/clipboard_formats.h"
#include "features/input/input_tools.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void VoiceController::type(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(ClipboardFormats::transientMarker), QByteArray());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    InputTools::shared().postKey(Qt::Key_V, Qt::ControlModifier);
}

std::optional<DesktopEntry> VoiceController::findApp(const QString& named, const QList<DesktopEntry>& installed)
{
    const QString name = named.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    for (const DesktopEntry& entry : installed) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    for (const DesktopEntry& entry : installed) {
        if (entry.name.startsWith(name, Qt::CaseInsensitive))
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> VoiceController::findApp(const QString& named)
{
    return findApp(named, DesktopEntries::shared().all());
}
