#include "features/capture/rules/color_formats.h"

#include <QTest>

using ColorHex::CopyFormat;

class TstColorFormats final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyTexts_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<QString>("hsl");
        QTest::addColumn<QString>("literal");
        QTest::newRow("orange") << "#FF8000" << "rgb(255, 128, 0)" << "hsl(30, 100%, 50%)"
                                << "Color(red: 1.000, green: 0.502, blue: 0.000)";
        QTest::newRow("lower case digits") << "#336699" << "rgb(51, 102, 153)" << "hsl(210, 50%, 40%)"
                                           << "Color(red: 0.200, green: 0.400, blue: 0.600)";
        QTest::newRow("grey") << "#808080" << "rgb(128, 128, 128)" << "hsl(0, 0%, 50%)"
                              << "Color(red: 0.502, green: 0.502, blue: 0.502)";
        QTest::newRow("magenta side of red") << "#ff0080" << "rgb(255, 0, 128)" << "hsl(330, 100%, 50%)"
                                             << "Color(red: 1.000, green: 0.000, blue: 0.502)";
        // Text that is no colour is copied as it stands, in every format.
        for (const char* text : {"FF8000", "#F80", "#FF8000FF", "#+FFFFF", "#GG0000", ""})
            QTest::newRow(text) << text << text << text << text;
    }

    void copyTexts()
    {
        QFETCH(QString, hex);
        QFETCH(QString, rgb);
        QFETCH(QString, hsl);
        QFETCH(QString, literal);
        QCOMPARE(ColorHex::copyString(hex, CopyFormat::hex), hex);
        QCOMPARE(ColorHex::copyString(hex, CopyFormat::rgb), rgb);
        QCOMPARE(ColorHex::copyString(hex, CopyFormat::hsl), hsl);
        QCOMPARE(ColorHex::copyString(hex, CopyFormat::swiftUI), literal);
    }

    void hexFromComponents()
    {
        QCOMPARE(ColorHex::string(1.2, -0.1, 0.999), QStringLiteral("#FF00FF"));
        QCOMPARE(ColorHex::string(0.5, 0.5, 0.5), QStringLiteral("#808080")); // 127.5 rounds away from zero
        QCOMPARE(ColorHex::string(std::nan(""), 0, 1), QStringLiteral("#0000FF"));
        const auto c = ColorHex::components(QStringLiteral("#FF8000"));
        QVERIFY(c);
        QCOMPARE(ColorHex::string(c->red, c->green, c->blue), QStringLiteral("#FF8000"));
    }
};

QTEST_APPLESS_MAIN(TstColorFormats)
#include "tst_color_formats.moc"
