#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QObject;

/// What the captures' desktop environments need of other features: the save
/// folder (the downloads' setting), the converter's GIF export and the image
/// editor's window, which the window registry keeps. Main thread only.
class CaptureServices {
public:
    virtual ~CaptureServices() = default;

    /// The program's: made by the composition root
    /// (app/product_capture_services.cpp).
    static CaptureServices& shared();

    /// Where captures are saved; nothing is created here.
    virtual QString saveFolder() const = 0;
    /// Writes a GIF of the movie off the main thread; `done` on the main
    /// thread while `context` lives, with the GIF's path or nothing.
    virtual void exportGIF(QObject* context, const QString& movie, std::function<void(std::optional<QString>)> done) = 0;
    /// Shows the image editor as it is.
    virtual void openImageEditor() = 0;
    /// Shows the image editor with the file.
    virtual void markUp(const QString& path) = 0;
};

QUELLIX_EXPORT_END
