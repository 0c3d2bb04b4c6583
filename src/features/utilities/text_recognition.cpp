#include "features/utilities/text_recognition.h"

#include "core/memory_return.h"
#include "features/capture/screen_capture.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QStandardPaths>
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

void captureWithScreenshots(std::function<void(const QString&)> done)
{
    ScreenCapture::shared().capture(ScreenCapture::Mode::area, [done](const ScreenCapture::Outcome& outcome) {
        // The screen capture reports its own problems.
        if (outcome.result == ScreenCapture::Result::saved)
            done(outcome.path);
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

OcrReading TextRecognition::readWithEngine(const QString& path)
{
    QString error;
    const OcrBackend* backend = OcrBackend::get(&error);
    if (!backend) {
        OcrReading failed;
        failed.error = error;
        return failed;
    }
    return backend->read(path, OcrLimits::maxPixels, OcrLimits::deadlineMs);
}

void TextRecognition::chooseImage()
{
    if (const auto path = m_chooseImage())
        recognize(*path);
}

void TextRecognition::captureArea()
{
    m_captureArea([this](const QString& path) { recognize(path); });
}

void TextRecognition::recognize(const QString& path)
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
    watcher->setFuture(QtConcurrent::run([reader = m_reader, path] { return reader(path); }));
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
