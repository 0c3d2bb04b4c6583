#include "features/utilities/text_recognition.h"

#include "core/memory_return.h"
#include "features/capture/screen_capture.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

std::optional<QString> askImage()
{
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QStringLiteral("Bilddatei"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void captureWithScreenshots(std::function<void(const QImage&)> done)
{
    // The area is read, not kept: no screenshot file, no copy, no shelf.
    ScreenCapture::shared().take(ScreenCapture::Mode::area, [done](const ScreenCapture::Outcome& outcome) {
        // The screen capture reports its own problems.
        if (outcome.result == ScreenCapture::Result::taken && !outcome.image.isNull())
            done(outcome.image);
    });
}

} // namespace

TextRecognition& TextRecognition::shared()
{
    static auto* recognition = new TextRecognition(&TextRecognition::readWithEngine, &askImage, &captureWithScreenshots);
    return *recognition;
}

TextRecognition::TextRecognition(Reader reader, ChooseImage chooseImage, CaptureArea captureArea, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_chooseImage(std::move(chooseImage)),
      m_captureArea(std::move(captureArea))
{
}

OcrReading TextRecognition::readWithEngine(const QString& path) { return readWithin(path, OcrLimits::deadlineMs); }

OcrReading TextRecognition::readWithin(const QString& path, int deadlineMs)
{
    QString error;
    const OcrBackend* backend = OcrBackend::get(&error);
    if (!backend) {
        OcrReading failed;
        failed.error = error;
        return failed;
    }
    const MemoryReturn::HeavyJob heavy;
    return backend->read(path, OcrLimits::maxPixels, deadlineMs);
}

void TextRecognition::chooseImage()
{
    if (const auto path = m_chooseImage())
        recognize(*path);
}

void TextRecognition::captureArea()
{
    m_captureArea([this](const QImage& picture) { recognize(picture); });
}

void TextRecognition::recognize(const QString& path)
{
    read([reader = m_reader, path] { return reader(path); });
}

void TextRecognition::recognize(const QImage& picture)
{
    read([reader = m_reader, picture] {
        // Readable by this user alone, and removed with everything in it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bereich.png"));
        if (!folder.isValid() || !picture.save(path, "PNG")) {
            OcrReading failed;
            failed.error = QStringLiteral("der Bildschirmbereich liess sich nicht zwischenspeichern");
            return failed;
        }
        return reader(path);
    });
}

void TextRecognition::read(std::function<OcrReading()> work)
{
    if (m_working)
        return;
    setWorking(true);
    setMessage(std::nullopt);
    auto* watcher = new QFutureWatcher<OcrReading>(this);
    connect(watcher, &QFutureWatcher<OcrReading>::finished, this, [this, watcher] {
        const OcrReading reading = watcher->result();
        watcher->deleteLater();
        MemoryReturn::jobEnded();
        if (!reading.error.isEmpty()) {
            setMessage(QStringLiteral("Das Bild konnte nicht gelesen werden: ") + reading.error);
        } else {
            if (reading.text != m_text) {
                m_text = reading.text;
                Q_EMIT textChanged();
            }
            if (reading.codes != m_codes) {
                m_codes = reading.codes;
                Q_EMIT codesChanged();
            }
            if (m_text.isEmpty() && m_codes.isEmpty())
                setMessage(QStringLiteral("Kein lesbarer Text und kein QR-Code gefunden."));
        }
        setWorking(false);
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void TextRecognition::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    Q_EMIT workingChanged();
}

void TextRecognition::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}
