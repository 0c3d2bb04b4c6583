#include "platform/clipboard_access.h"

#include "core/toasts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

QString ClipboardRead::text() const
{
    return data && data->hasText() ? data->text() : QString();
}

QString ClipboardRead::notice() const
{
    switch (status) {
    case Status::read:
        return {};
    case Status::empty:
        return ClipboardAccess::emptyText();
    case Status::refused:
        return ClipboardAccess::refusedReadText();
    }
    return {};
}

ClipboardAccess::ClipboardAccess()
{
    if (QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                Q_EMIT changed();
        });
    }
}

void ClipboardAccess::writeText(const QString& text, QObject* context, Written done)
{
    auto* data = new QMimeData;
    data->setText(text);
    write(data, context, std::move(done));
}

void ClipboardAccess::writeImage(const QImage& image, QObject* context, Written done)
{
    auto* data = new QMimeData;
    data->setImageData(image);
    write(data, context, std::move(done));
}

void ClipboardAccess::writeImage(const QImage& image, const QByteArray& png, QObject* context, Written done)
{
    auto* data = new QMimeData;
    data->setImageData(image);
    if (!png.isEmpty())
        data->setData(QStringLiteral("image/png"), png);
    write(data, context, std::move(done));
}

ClipboardAccess::Written ClipboardAccess::sayIfRefused()
{
    return [](bool copied) {
        if (!copied)
            Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), refusedWriteText(), true), 6);
    };
}

QString ClipboardAccess::copiedText(const QString& what)
{
    return what + (shared().confirmsWrites() ? QStringLiteral(" kopiert") : QStringLiteral(" vielleicht nicht kopiert"));
}

QString ClipboardAccess::refusedWriteText()
{
    return QStringLiteral("Nicht kopiert: Der Desktop lässt Quellix gerade nicht in die Zwischenablage schreiben.");
}

QString ClipboardAccess::refusedReadText()
{
    return QStringLiteral("Nicht eingefügt: Der Desktop gibt Quellix die Zwischenablage gerade nicht her.");
}

QString ClipboardAccess::emptyText()
{
    return QStringLiteral("Die Zwischenablage ist leer.");
}

const QMimeData* ClipboardAccess::toolkitData(QClipboard::Mode mode)
{
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    return clipboard ? clipboard->mimeData(mode) : nullptr;
}

bool ClipboardAccess::holds(const QMimeData* data, QClipboard::Mode mode)
{
    return data && toolkitData(mode) == data;
}

bool ClipboardAccess::supportsSelection()
{
    return qGuiApp && QGuiApplication::clipboard()->supportsSelection();
}

void ClipboardAccess::writeSelection(QMimeData* data)
{
    if (supportsSelection())
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
    else
        delete data;
}

void ClipboardAccess::clearSelection()
{
    if (supportsSelection())
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
}

QString ClipboardAccess::toolkitText()
{
    const QMimeData* current = toolkitData(QClipboard::Clipboard);
    // hasText() asks for the list of formats, text() for the text alone.
    return current && current->hasText() ? current->text() : QString();
}

ClipboardRead ClipboardAccess::readToolkitText()
{
    ClipboardRead read;
    const QString text = toolkitText();
    if (text.isEmpty())
        return read;
    // The toolkit's object changes with the next owner: callers keep a copy.
    auto copy = std::make_shared<QMimeData>();
    copy->setText(text);
    read.status = ClipboardRead::Status::read;
    read.data = std::move(copy);
    return read;
}

// Both answer before they return: the caller's context is alive.
void DirectClipboardAccess::write(QMimeData* data, QObject*, Written done)
{
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (clipboard)
        clipboard->setMimeData(data, QClipboard::Clipboard);
    else
        delete data;
    if (done)
        done(clipboard != nullptr);
}

void DirectClipboardAccess::readText(QObject*, Reader done)
{
    const ClipboardRead read = readToolkitText();
    if (done)
        done(read);
}

bool DirectClipboardAccess::confirmsWrites() const
{
    const bool xwayland = QGuiApplication::platformName() == QLatin1String("xcb")
        && (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    return !xwayland;
}

void DirectClipboardAccess::clear()
{
    if (QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr)
        clipboard->clear(QClipboard::Clipboard);
}
