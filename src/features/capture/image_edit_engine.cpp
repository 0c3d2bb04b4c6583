#include "features/capture/image_edit_engine.h"

#include "core/safe_file.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

namespace {

/// The largest picture the editor decodes: the canvas limit squared.
constexpr qint64 kPixelCap = qint64(ImageEditGeometry::canvasLimit) * ImageEditGeometry::canvasLimit;

QFont watermarkFont(int pointSize)
{
    // Helvetica's metric twin, so a watermark looks the same on every desktop.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::Helvetica);
    font.setPixelSize(pointSize);
    return font;
}

} // namespace

QString ImageEditEngine::description(Error error, const QString& reason)
{
    QString text = description(error);
    if (!reason.isEmpty() && text.endsWith(QLatin1Char('.')))
        text = text.chopped(1) + QStringLiteral(": ") + reason + QLatin1Char('.');
    return text;
}

QString ImageEditEngine::description(Error error)
{
    switch (error) {
    case Error::unreadable: return QStringLiteral("Die Datei konnte nicht geöffnet werden, da sie kein lesbares Bild ist.");
    case Error::emptyCrop: return QStringLiteral("Der Ausschnitt ist leer. Wähle einen grösseren Ausschnitt.");
    case Error::tooLarge:
        return QStringLiteral("Das Bild ist zu gross: höchstens 16384 × 16384 Pixel samt Rand.");
    case Error::writeFailed: return QStringLiteral("Die Datei konnte nicht gesichert werden.");
    }
    return {};
}

std::variant<QImage, ImageEditEngine::Error> ImageEditEngine::load(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return Error::unreadable;
    if (qint64(size.width()) * size.height() > kPixelCap)
        return Error::tooLarge;
    QImage image = reader.read();
    if (image.isNull())
        return Error::unreadable;
    return image;
}

std::variant<QImage, ImageEditEngine::Error> ImageEditEngine::render(const QString& path, const ImageEditPlan& plan)
{
    auto loaded = load(path);
    if (const Error* e = std::get_if<Error>(&loaded))
        return *e;
    return render(std::get<QImage>(loaded), plan);
}

std::variant<QImage, ImageEditEngine::Error> ImageEditEngine::render(const QImage& source, const ImageEditPlan& plan)
{
    using namespace ImageEditGeometry;
    if (source.isNull())
        return Error::unreadable;
    const std::optional<QRect> crop = cropPixels(plan.crop, source.size());
    if (!crop)
        return Error::emptyCrop;
    const int p = clampedPadding(plan.padding);
    const QSize canvasSize = ImageEditGeometry::canvasSize(crop->size(), plan.padding);
    if (canvasSize.width() > canvasLimit || canvasSize.height() > canvasLimit)
        return Error::tooLarge;
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return Error::tooLarge;
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QRect picture(QPoint(p, p), crop->size());
    painter.drawImage(picture, source, *crop);
    painter.save();
    painter.setClipRect(picture);
    for (const UnitRectangle& box : plan.redactions) {
        if (const std::optional<QRect> r = redactionOnCanvas(box, source.size(), *crop, plan.padding))
            painter.fillRect(r->intersected(picture), Qt::black);
    }
    painter.restore();
    if (const std::optional<QString> text = watermarkText(plan.watermark)) {
        const QFont font = watermarkFont(watermarkPointSize(crop->width()));
        const QFontMetricsF metrics(font);
        const QRectF bounds = metrics.boundingRect(*text);
        const int m = watermarkMargin(plan.padding);
        const double width = qMin(double(canvasSize.width() - 2 * m), bounds.width() + 16);
        const double height = bounds.height() + 16;
        const QRectF box(m, canvasSize.height() - m - height, width, height);
        painter.fillRect(box, QColor(0, 0, 0, qRound(0.72 * 255)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The baseline sits so the text's lowest point is 8 inside the box.
        painter.drawText(QPointF(m + 8, box.bottom() - 8 - bounds.bottom()), *text);
    }
    painter.end();
    return canvas;
}

std::optional<ImageEditEngine::Error> ImageEditEngine::save(const QImage& image, const QString& path, QString* reason)
{
    if (image.isNull())
        return Error::writeFailed;
    // Encoded whole first, then written and checked down to the disk: a full
    // disk must fail the save, not leave a cut picture under the name.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return Error::writeFailed;
    QString error;
    if (!SafeFile::write(path, png, &error, SafeFile::Links::followTarget, SafeFile::NewFile::document)) {
        if (reason)
            *reason = SafeFile::reasonIn(error);
        return Error::writeFailed;
    }
    return std::nullopt;
}
