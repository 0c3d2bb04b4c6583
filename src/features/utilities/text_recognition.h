#pragma once

#include "kit/export.h"

#include "features/utilities/service/ocr_backend.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// Reads German and English text and QR codes from one image, locally: an
/// image file the user picks or a screen area. The last result stays in
/// memory only; QR payloads are text and are never opened. Main thread
/// only; the reading runs on a worker thread.
class TextRecognition final : public QObject {
    Q_OBJECT
public:
    /// Reads one image file (on a worker thread).
    using Reader = std::function<OcrReading(const QString& path)>;
    /// Asks for an image file; nothing when the user cancels.
    using ChooseImage = std::function<std::optional<QString>()>;
    /// Lets the user select a screen area and hands its picture to `done`,
    /// without storing it anywhere; cancelling calls nothing.
    using CaptureArea = std::function<void(std::function<void(const QImage& picture)> done)>;

    static TextRecognition& shared();
    TextRecognition(Reader reader, ChooseImage chooseImage, CaptureArea captureArea, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    const QStringList& codes() const { return m_codes; }
    bool working() const { return m_working; }
    const std::optional<QString>& message() const { return m_message; }

    void chooseImage();
    void captureArea();
    /// Starts one reading unless one is running (the call is then dropped).
    void recognize(const QString& path);
    /// The same for a picture in memory: the reader gets it as a file of
    /// its own, in a private temporary folder that is gone once it is read.
    void recognize(const QImage& picture);

    /// The engine in the on-demand library.
    static OcrReading readWithEngine(const QString& path);
    /// The same with a deadline of the caller's, for a measurement that a
    /// crowded core must not break off.
    static OcrReading readWithin(const QString& path, int deadlineMs);

Q_SIGNALS:
    void textChanged();
    void codesChanged();
    void workingChanged();
    void messageChanged();

private:
    void setWorking(bool working);
    void setMessage(std::optional<QString> message);
    void read(std::function<OcrReading()> work);

    Reader m_reader;
    ChooseImage m_chooseImage;
    CaptureArea m_captureArea;
    QString m_text;
    QStringList m_codes;
    bool m_working = false;
    std::optional<QString> m_message;
};

QUELLIX_EXPORT_END
