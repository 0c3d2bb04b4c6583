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
