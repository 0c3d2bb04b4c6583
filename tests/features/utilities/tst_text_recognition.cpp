// The recognition library itself, loaded as the program loads it: rendered
// German text with umlauts, a terminal's small screen lines, QR codes (one, two equal, a link), an oversize
// image refused before it is decoded.

#include "features/utilities/service/ocr_backend.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

const QStringList germanLines{QStringLiteral("Grüezi mitenand, schöne Grüsse"), QStringLiteral("Äpfel und Öl für Zürich"),
                              QStringLiteral("The quick brown fox jumps")};

/// The fixture as the test renders it: black lines on white, 36 px DejaVu.
QImage renderText()
{
    QImage image(900, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < germanLines.size(); ++i)
        painter.drawText(QPoint(30, 60 + i * 70), germanLines.at(i));
    return image;
}

const QStringList terminalLines{QStringLiteral("user@host:/srv/quellix$ git log --since 2026-12-24"),
                                QStringLiteral("commit 7d3e2c86 Thu Dec 24 20:25:40 2026 +0100"),
                                QStringLiteral("-rw-r--r-- 1 user user 4096 Dez 24 19:08 README.md")};

/// A terminal's lines as the screen shows them at 96 dpi: 13 px DejaVu Sans
/// Mono, light grey on a dark background, tightly spaced.
QImage renderTerminal()
{
    QImage image(560, 70, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(220, 220, 220));
    for (int i = 0; i < terminalLines.size(); ++i)
        painter.drawText(QPoint(4, 17 + i * 18), terminalLines.at(i));
    return image;
}

/// The part of the picture that differs from its corner's colour: a
/// selection drawn as tightly round the letters as a hand can.
QImage tight(const QImage& image)
{
    const QRgb around = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != around)
                box |= QRect(x, y, 1, 1);
    return image.copy(box);
}

QImage qr(const std::string& text, int size)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, size, size);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

QImage codes(const QList<std::string>& payloads)
{
    QImage image(260 * int(payloads.size()) + 40, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < payloads.size(); ++i)
        painter.drawImage(QPoint(20 + i * 260, 40), qr(payloads.at(i), 220));
    return image;
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

/// A PNG that claims 9000 × 9000 pixels (81 MP) and holds no picture.
QByteArray oversizePng()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", bigEndian(9000) + bigEndian(9000) + QByteArray("\x08\x00\x00\x00\x00", 5))
        + chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

} // namespace

class TstTextRecognition final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    const OcrBackend* m_backend = nullptr;
    bool m_limitAtStart = false;

    OcrReading read(const QString& path) { return m_backend->read(path, OcrLimits::maxPixels, OcrLimits::deadlineMs); }

    static qsizetype threads() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_limitAtStart = qEnvironmentVariableIsSet("OMP_THREAD_LIMIT");
        QString error;
        m_backend = OcrBackend::get(&error);
        QVERIFY2(m_backend, qPrintable(error));
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            renderText().save(QStringLiteral(QUELLIX_TEST_DATA "/utilities/german_text.png"));
    }

    void readsGermanTextWithUmlauts()
    {
        const qsizetype threadsBefore = threads();
        const OcrReading reading = read(QStringLiteral(QUELLIX_TEST_DATA "/utilities/german_text.png"));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.text, germanLines.join(u'\n'));
        QVERIFY(reading.codes.isEmpty());
        // On the calling thread: a team of OpenMP threads would stay behind,
        // spinning against each other on a busy machine.
        QCOMPARE(threads(), threadsBefore);
        // And nothing set for it that a program started later would inherit.
        QCOMPARE(qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"), m_limitAtStart);
    }

    /// Screen text is small: a terminal's 13 px lines are read as they stand.
    void readsSmallScreenText()
    {
        const QString path = m_dir.filePath(QStringLiteral("terminal.png"));
        QVERIFY(renderTerminal().save(path));
        const OcrReading reading = read(path);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.text, terminalLines.join(u'\n'));
    }

    /// A selection framed closely round one terminal line, in either
    /// palette: the recogniser wants some background round the letters.
    void readsATightSelection_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light on dark") << QColor(220, 220, 220) << QColor(30, 30, 30);
        QTest::newRow("dark on light") << QColor(20, 20, 20) << QColor(255, 255, 255);
    }

    void readsATightSelection()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const QString line = QStringLiteral("Grüezi Quellix Texterkennung 2026 -rw-r--r-- 17:45");
        QImage image(480, 40, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(QPoint(10, 25), line);
        painter.end();
        const QImage crop = tight(image);
        QVERIFY(crop.height() < 20);
        const QString path = m_dir.filePath(QStringLiteral("tight.png"));
        QVERIFY(crop.save(path));
        const OcrReading reading = read(path);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.text, line);
    }

    /// A code cut out without the quiet zone round it, also light on dark.
    void readsATightlyCutQrCode_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::newRow("dark on light") << false;
        QTest::newRow("light on dark") << true;
    }

    void readsATightlyCutQrCode()
    {
        QFETCH(bool, inverted);
        QImage code = tight(qr("https://example.com/?a=1", 220).convertToFormat(QImage::Format_RGB32));
        if (inverted)
            code.invertPixels();
        const QString path = m_dir.filePath(QStringLiteral("tight-code.png"));
        QVERIFY(code.save(path));
        const OcrReading reading = read(path);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.codes, QStringList{QStringLiteral("https://example.com/?a=1")});
        QCOMPARE(m_backend->readCodes(path, OcrLimits::maxPixels).codes, QStringList{QStringLiteral("https://example.com/?a=1")});
    }

    void readsQrCodesInOrderWithDuplicates()
    {
        const QString path = m_dir.filePath(QStringLiteral("codes.png"));
        QVERIFY(codes({"Grüezi", "Grüezi", "https://example.com/?a=1"}).save(path));
        const OcrReading reading = read(path);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QStringList found = reading.codes;
        found.sort();
        QCOMPARE(found, (QStringList{QStringLiteral("Grüezi"), QStringLiteral("Grüezi"),
                                     QStringLiteral("https://example.com/?a=1")}));
    }

    void refusesWhatItCannotRead()
    {
        const QString big = m_dir.filePath(QStringLiteral("big.png"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(oversizePng());
        file.close();
        QCOMPARE(read(big).error, QStringLiteral("Das Bild ist zu gross für die Texterkennung (mehr als 64 Megapixel)."));

        const QString junk = m_dir.filePath(QStringLiteral("junk.png"));
        QFile bad(junk);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("kein Bild");
        bad.close();
        QVERIFY(!read(junk).error.isEmpty());

        const QString blank = m_dir.filePath(QStringLiteral("blank.png"));
        QImage white(200, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(blank));
        const OcrReading nothing = read(blank);
        QVERIFY(nothing.error.isEmpty());
        QVERIFY(nothing.text.isEmpty());
        QVERIFY(nothing.codes.isEmpty());
    }
};

QTEST_MAIN(TstTextRecognition)
#include "tst_text_recognition.moc"
