#include "app/product_capture_services.h"

#include "app/windows.h"
#include "core/memory_return.h"
#include "features/capture/views/image_editor_view.h"
#include "features/downloads/downloads.h"
#include "features/zeru/service/zeru_engine.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QUrl>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcCaptureServices, "ch.tarnwick.quellix.capture.recorder")

CaptureServices& CaptureServices::shared()
{
    static ProductCaptureServices services;
    return services;
}

QString ProductCaptureServices::saveFolder() const { return Downloads::folder(); }

void ProductCaptureServices::exportGIF(QObject* context, const QString& movie,
                                       std::function<void(std::optional<QString>)> done)
{
    using Out = std::optional<QString>;
    auto* watcher = new QFutureWatcher<Out>(context);
    QObject::connect(watcher, &QFutureWatcher<Out>::finished, watcher, [watcher, done] {
        watcher->deleteLater();
        MemoryReturn::jobEnded();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([movie]() -> Out {
        const ZeruEngine::Result<QUrl> gif = ZeruEngine::exportGIF(QUrl::fromLocalFile(movie));
        if (!gif.ok()) {
            qCWarning(lcCaptureServices).noquote() << "GIF export failed:" << gif.error();
            return std::nullopt;
        }
        return gif.value().toLocalFile();
    }));
}

void ProductCaptureServices::openImageEditor() { Windows::show(Windows::Kind::imageEditor); }

void ProductCaptureServices::markUp(const QString& path)
{
    openImageEditor();
    if (QWidget* window = Windows::window(Windows::Kind::imageEditor)) {
        auto* editor = qobject_cast<ImageEditorView*>(window);
        if (!editor)
            editor = window->findChild<ImageEditorView*>();
        if (editor)
            editor->open(path);
    }
}
