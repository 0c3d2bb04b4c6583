#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QLabel;

/// The Zeru page: what the converter writes and how to use it. Read only;
/// the image formats are the ones this system can write, filled in once the
/// converter's library has told them. Main thread only.
class ZeruSettings final : public QWidget {
    Q_OBJECT
public:
    explicit ZeruSettings(Prefs& prefs, QWidget* parent = nullptr);

    /// "JPEG, PNG, HEIC, TIFF, WebP, PDF" with the writable formats.
    static QString imageLine(const QList<ZeruEngine::ImageFormat>& formats);
    QLabel* imagesValue() const { return m_images; }

private:
    QLabel* m_images;
};

QUELLIX_EXPORT_END
