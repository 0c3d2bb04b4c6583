#pragma once

#include "kit/export.h"

#include "features/capture/capture_services.h"

QUELLIX_EXPORT_BEGIN

/// The captures' save folder is the downloads' one, their GIFs come from the
/// converter, their image editor is a window of the registry. Main thread
/// only.
class ProductCaptureServices final : public CaptureServices {
public:
    QString saveFolder() const override;
    void exportGIF(QObject* context, const QString& movie, std::function<void(std::optional<QString>)> done) override;
    void openImageEditor() override;
    void markUp(const QString& path) override;
};

QUELLIX_EXPORT_END
