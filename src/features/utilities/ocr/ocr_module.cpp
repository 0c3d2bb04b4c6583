// Tesseract and ZXing, loaded only when something is recognised.

#include "features/utilities/service/ocr_backend.h"
#include "features/utilities/service/ocr_image.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <ZXing/ReadBarcode.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <dlfcn.h>

namespace {

constexpr char languages[] = "deu+eng";

QString tessdataFolder()
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QString::fromLocal8Bit(prefix);
    for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                               "/usr/share/tessdata"}) {
        if (QFileInfo::exists(QString::fromLatin1(folder) + QStringLiteral("/eng.traineddata")))
            return QString::fromLatin1(folder);
    }
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

/// Debian's Tesseract splits its work with OpenMP into threads that spin
/// while they wait; for one screen area that costs more than it saves (about
/// 1.5 times the time on all cores, 5 times on two, where the spinning
/// threads take the cores from each other). With no active parallel levels
/// each region runs on the calling thread. The OpenMP library is looked up
/// among those already loaded (with Tesseract, into this module's own
/// scope), as Tesseract may be built without it.
void runOnOneThread()
{
    void* openmp = ::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!openmp)
        return;
    using SetLevels = void (*)(int);
    if (auto set = reinterpret_cast<SetLevels>(::dlsym(openmp, "omp_set_max_active_levels")))
        set(0);
    ::dlclose(openmp);
}

/// The one engine: its language data loads once, on the first reading.
struct Engine {
    std::mutex lock;
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString error;
    bool tried = false;

    tesseract::TessBaseAPI* ready()
    {
        if (tried)
            return api.get();
        tried = true;
        const QString folder = tessdataFolder();
        for (const char* language : {"deu", "eng"}) {
            if (!QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(language) + QStringLiteral(".traineddata")))) {
                error = QStringLiteral("Die Texterkennung braucht das Paket «tesseract-ocr-") + QString::fromLatin1(language)
                    + QStringLiteral("».");
                return nullptr;
            }
        }
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(QFile::encodeName(folder).constData(), languages, tesseract::OEM_LSTM_ONLY) != 0) {
            error = QStringLiteral("Die Texterkennung konnte ihre Sprachdaten nicht laden (tesseract-ocr-deu, "
                                   "tesseract-ocr-eng).");
            return nullptr;
        }
        api = std::move(engine);
        runOnOneThread();
        // Tesseract keeps the dictionaries in a cache of its own, made during
        // Init(), so it goes before this engine at exit and, still in use,
        // frees nothing. Ending the engine first (a handler registered after
        // the cache was made runs before it goes) hands them back.
        std::atexit(endAtExit);
        return api.get();
    }

    static void endAtExit();
};

Engine& engine()
{
    static Engine e;
    return e;
}

void Engine::endAtExit()
{
    // A reading still under way keeps its engine: the end of the program
    // does not wait for it.
    std::unique_lock<std::mutex> hold(engine().lock, std::try_to_lock);
    if (hold.owns_lock())
        engine().api.reset();
}

QString lines(tesseract::TessBaseAPI& api)
{
    QStringList out;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return {};
    do {
        std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!line)
            continue;
        const QString text = QString::fromUtf8(line.get()).trimmed();
        if (!text.isEmpty())
            out.append(text);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return out.join(u'\n');
}

/// The grey that most pixels of the picture have: what surrounds the letters
/// of a selection of text, whose strokes cover the lesser part.
int backgroundOf(const QImage& grey)
{
    std::array<qint64, 256> count{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++count[line[x]];
    }
    return int(std::max_element(count.begin(), count.end()) - count.begin());
}

/// The picture inside a frame of `border` pixels of grey `fill`. A selection
/// drawn closely round its letters (or a code cut out without the quiet zone
/// round it) is misread: both readers look for an edge of plain background.
/// Null without memory.
QImage framed(const QImage& grey, int fill, int border)
{
    QImage out(grey.width() + 2 * border, grey.height() + 2 * border, QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    out.fill(qRgb(fill, fill, fill));
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(out.scanLine(y + border) + border, grey.constScanLine(y), size_t(grey.width()));
    return out;
}

/// The frame round a picture, in its own pixels (a letter of screen text is
/// some ten pixels high).
constexpr int frame = 10;

void findCodesIn(const QImage& grey, OcrReading& reading)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            reading.codes.append(QString::fromStdString(result.text()));
    }
}

/// Codes are looked for dark on light inside a light quiet zone, then, when
/// there is none, light on dark (a code on a dark page), turned over.
void findCodes(const QImage& grey, OcrReading& reading)
{
    const QImage asIs = framed(grey, 255, frame);
    if (asIs.isNull())
        return;
    findCodesIn(asIs, reading);
    if (!reading.codes.isEmpty())
        return;
    QImage turned = grey;
    turned.invertPixels();
    const QImage turnedFramed = framed(turned, 255, frame);
    if (!turnedFramed.isNull())
        findCodesIn(turnedFramed, reading);
}

OcrReading readCodes(const QString& path, qint64 maxPixels)
{
    OcrReading reading;
    QImageReader reader(path);
    const QImage grey = OcrImage::grey(reader, maxPixels, &reading.error);
    if (!grey.isNull())
        findCodes(grey, reading);
    return reading;
}

/// The picture as the recogniser reads text best: dark letters on a light
/// background (a terminal's or a dark page's light text turned over), inside
/// a frame of that background. Null without memory.
QImage forText(const QImage& grey)
{
    int background = backgroundOf(grey);
    if (background >= 128)
        return framed(grey, background, frame);
    QImage turned = grey;
    turned.invertPixels();
    return framed(turned, 255 - background, frame);
}

/// The grey picture as the recogniser's own image, `scale` times as large
/// (linear interpolation). Scaled here, in the reading's thread, so that the
/// reading starts no threads of its own; null without memory.
Pix* scaledUp(const QImage& grey, int scale)
{
    Pix* pix = pixCreate(grey.width(), grey.height(), 8);
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* from = grey.constScanLine(y);
        l_uint32* line = data + qsizetype(y) * wpl;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, from[x]);
    }
    if (scale == 1)
        return pix;
    Pix* large = pixScaleGrayLI(pix, float(scale), float(scale));
    pixDestroy(&pix);
    return large;
}

/// The most pixels a picture is scaled up to before it is read.
constexpr qint64 upscaledPixels = 12'000'000;

OcrReading read(const QString& path, qint64 maxPixels, int deadlineMs)
{
    OcrReading reading;
    QImageReader reader(path);
    const QImage grey = OcrImage::grey(reader, maxPixels, &reading.error);
    if (grey.isNull())
        return reading;

    std::lock_guard<std::mutex> hold(engine().lock);
    tesseract::TessBaseAPI* api = engine().ready();
    if (!api) {
        reading.error = engine().error;
        return reading;
    }
    // Screen text is drawn for the eye at 96 dpi, a few pixels high; the
    // recogniser is made for print, a letter some thirty pixels high. A
    // small picture is read three times as large (smoothly scaled), a larger
    // one twice, within a bound that keeps the reading's time and memory.
    const QImage text = forText(grey);
    const qint64 pixels = qint64(text.width()) * text.height();
    const int scale = pixels * 9 <= upscaledPixels ? 3 : pixels * 4 <= upscaledPixels ? 2 : 1;
    Pix* seen = text.isNull() ? nullptr : scaledUp(text, scale);
    if (!seen) {
        reading.error = QStringLiteral("Für die Texterkennung reicht der Speicher nicht.");
        return reading;
    }
    api->SetImage(seen);
    pixDestroy(&seen);
    api->SetSourceResolution(96 * scale);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(deadlineMs);
    const bool finished = api->Recognize(&monitor) == 0;
    if (!finished || monitor.deadline_exceeded()) {
        api->Clear();
        reading.error = QStringLiteral("Die Texterkennung hat nach 60 Sekunden abgebrochen.");
        return reading;
    }
    reading.text = lines(*api);
    api->Clear();
    findCodes(grey, reading);
    return reading;
}

const OcrBackend backend{ocrBackendVersion, &read, &readCodes};

} // namespace

extern "C" QUELLIX_EXPORT const OcrBackend* quellix_ocr_backend() { return &backend; }
