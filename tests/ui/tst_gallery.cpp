#include "fake_desktop.h"

#include "core/defaults.h"
#include "ui/gallery.h"
#include "ui/island_theme.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>

/// The gallery of every component, drawn offscreen and compared with the
/// checked-in picture. QUELLIX_UPDATE_REFERENCE=1 writes a new picture
/// instead (look at it before committing it).
class TstGallery final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();
};

void TstGallery::initTestCase()
{
    fakeDesktop();
    qunsetenv("APP_ISLAND_STYLE");
    qunsetenv("APP_ACCENT");
    Defaults::standard().removeAll();
    ThemeStore::shared().reload();
    IslandTheme::shared().reload();
}

void TstGallery::matchesReference_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("accent");
    QTest::newRow("notch") << "gallery_notch.png" << "notch" << false << "system";
    QTest::newRow("glass, light desktop, blue") << "gallery_glass_light.png" << "glass" << false << "blue";
    QTest::newRow("glass, dark desktop, teal") << "gallery_glass_dark.png" << "glass" << true << "teal";
}

void TstGallery::matchesReference()
{
    QFETCH(QString, name);
    QFETCH(QString, style);
    QFETCH(bool, dark);
    QFETCH(QString, accent);
    fakeDesktop().setDarkModeValue(dark);
    IslandTheme::shared().setStyle(*IslandStyles::fromRawValue(style));
    ThemeStore::shared().setThemeID(accent);

    const QImage shot = Gallery::render(1.0).convertToFormat(QImage::Format_ARGB32);
    const QString reference = QStringLiteral(QUELLIX_TEST_DATA "/ui/") + name;
    if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1) {
        QVERIFY(shot.save(reference));
        qInfo() << "wrote" << reference;
        return;
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!expected.isNull(), qPrintable(reference + QStringLiteral(" is missing")));
    const auto keep = [&] {
        const QString out = QDir::temp().filePath(QStringLiteral("quellix-") + name);
        shot.save(out);
        return out;
    };
    QVERIFY2(shot.size() == expected.size(), qPrintable(QStringLiteral("size differs; drawn image at ") + keep()));
    // Small font-rendering differences are tolerated: a pixel counts as
    // different beyond 48 levels in a channel, and a few may differ.
    qsizetype different = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            if (d > 48)
                ++different;
        }
    }
    const qsizetype allowed = shot.width() * shot.height() / 200;
    QVERIFY2(different <= allowed,
             qPrintable(QStringLiteral("%1 pixels differ; drawn image at %2").arg(different).arg(keep())));
}

QTEST_MAIN(TstGallery)
#include "tst_gallery.moc"
