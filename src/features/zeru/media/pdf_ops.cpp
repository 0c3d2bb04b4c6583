#include "features/zeru/media/media_images.h"
#include "features/zeru/media/media_ops.h"
#include "features/zeru/media/pending_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <list>
#include <memory>

using namespace ZeruEngine;

namespace MediaOps {

namespace {

/// A PDF opened for reading; nothing when it does not open or has no page.
/// qpdf repairs what it can (a damaged cross-reference table); what it
/// cannot read throws and counts as unreadable.
std::unique_ptr<QPDF> openPDF(const QString& path)
{
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processFile(QFile::encodeName(path).constData());
        if (QPDFPageDocumentHelper(*pdf).getAllPages().empty())
            return nullptr;
        return pdf;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool writePDF(QPDF& pdf, const QString& path)
{
    // The writer keeps the name's pointer, not a copy, and reads it again in
    // write(): the bytes must live as long as the writer.
    const QByteArray name = QFile::encodeName(path);
    try {
        QPDFWriter writer(pdf, name.constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// The file's bytes when a JPEG can go into the PDF as it is: upright,
/// grey or RGB. Otherwise empty.
std::string passThroughJPEG(const QString& path, const vips::VImage& header)
{
    if (!path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) && !path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return {};
    if (header.get_typeof(VIPS_META_ORIENTATION) && header.get_int(VIPS_META_ORIENTATION) > 1)
        return {};
    if (header.bands() != 1 && !(header.bands() == 3 && header.interpretation() == VIPS_INTERPRETATION_sRGB))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

/// One page the pixel size of the image, in points, showing the image.
Result<bool> appendImagePage(QPDF& out, const QUrl& source)
{
    const QString path = localPath(source);
    const auto decoded = MediaImages::decode(path);
    if (!decoded.ok())
        return decoded.failure();
    try {
        vips::VImage image = decoded.value().image;
        const int w = image.width(), h = image.height();
        const vips::VImage header = vips::VImage::new_from_file(QFile::encodeName(path).constData());
        std::string data = passThroughJPEG(path, header);
        const bool jpeg = !data.empty();
        bool grey = jpeg ? header.bands() == 1 : false;
        if (!jpeg) {
            if (image.has_alpha())
                image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255, 255, 255}));
            grey = image.bands() == 1;
            image = image.colourspace(grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
            size_t size = 0;
            void* pixels = image.write_to_memory(&size);
            data.assign(static_cast<const char*>(pixels), size);
            g_free(pixels);
        }
        QPDFObjectHandle xobject = QPDFObjectHandle::newStream(&out);
        xobject.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height "
                                                    + std::to_string(h) + " /ColorSpace " + (grey ? "/DeviceGray" : "/DeviceRGB")
                                                    + " /BitsPerComponent 8 >>"));
        // Raw pixels are compressed by the writer; a JPEG stays as it is.
        xobject.replaceStreamData(data, jpeg ? QPDFObjectHandle::newName("/DCTDecode") : QPDFObjectHandle::newNull(),
                                  QPDFObjectHandle::newNull());
        const std::string size = std::to_string(w) + " 0 0 " + std::to_string(h);
        QPDFObjectHandle contents = QPDFObjectHandle::newStream(&out, "q " + size + " 0 0 cm /Im0 Do Q\n");
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(w) + " "
                                                        + std::to_string(h) + "] /Resources << /XObject << >> >> >>");
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", xobject);
        page.replaceKey("/Contents", contents);
        QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
        return true;
    } catch (const std::exception&) {
        vips_error_clear();
        return Failure::unsupported();
    }
}

} // namespace

std::optional<int> pdfPages(const QString& path)
{
    const auto pdf = openPDF(path);
    if (!pdf)
        return std::nullopt;
    try {
        return static_cast<int>(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Result<QUrl> makePDF(const QList<QUrl>& sources)
{
    if (sources.isEmpty())
        return Failure::unreadable();
    QPDF out;
    out.emptyPDF();
    // Pages copied from a source refer to it until the result is written.
    std::list<std::unique_ptr<QPDF>> opened;
    for (const QUrl& source : sources) {
        std::unique_ptr<QPDF> pdf = kind(source) == Kind::pdf ? openPDF(localPath(source)) : nullptr;
        if (pdf) {
            try {
                QPDFPageDocumentHelper target(out);
                for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages())
                    target.addPage(page, false);
            } catch (const std::exception&) {
                return Failure::unreadable();
            }
            opened.push_back(std::move(pdf));
            continue;
        }
        const auto added = appendImagePage(out, source);
        if (!added.ok())
            return added.failure();
    }
    if (QPDFPageDocumentHelper(out).getAllPages().empty())
        return Failure::unreadable();
    PendingFile file(sources.first(), QStringLiteral("pdf"));
    if (!file.valid())
        return PendingFile::folderFailure();
    if (!writePDF(out, file.path()))
        return Failure::exportFailed(QStringLiteral("PDF"));
    return file.commit(sources.first(), joinPDFTag(static_cast<int>(sources.size())), QStringLiteral("pdf"));
}

Result<QList<QUrl>> splitPDF(const QUrl& source)
{
    const auto pdf = openPDF(localPath(source));
    if (!pdf)
        return Failure::unreadable();
    QList<QUrl> written;
    std::vector<QPDFPageObjectHelper> pages;
    try {
        pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    } catch (const std::exception&) {
        return Failure::unreadable();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        PendingFile file(source, QStringLiteral("pdf"));
        if (!file.valid())
            return PendingFile::folderFailure();
        try {
            QPDF single;
            single.emptyPDF();
            QPDFPageDocumentHelper(single).addPage(pages[i], false);
            if (!writePDF(single, file.path()))
                return Failure::exportFailed(QStringLiteral("PDF"));
        } catch (const std::exception&) {
            return Failure::exportFailed(QStringLiteral("PDF"));
        }
        const auto url = file.commit(source, pageTag(static_cast<int>(i) + 1), QStringLiteral("pdf"));
        if (!url.ok())
            return url.failure();
        written.append(url.value());
    }
    return written;
}

} // namespace MediaOps
