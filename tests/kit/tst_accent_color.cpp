#include "kit/accent_color.h"

#include <QTest>

class TstAccentColor final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void customShades_data();
    void customShades();
    void hex_data();
    void hex();
};

void TstAccentColor::customShades_data()
{
    QTest::addColumn<quint32>("base");
    QTest::addColumn<quint32>("light");
    QTest::addColumn<quint32>("deep");
    QTest::addColumn<bool>("darkText");
    QTest::newRow("mint") << 0x2BC48Au << 0x75D9B3u << 0x1C7F5Au << true;
    QTest::newRow("blue") << 0x0A84FFu << 0x60AFFFu << 0x0756A6u << false;
    QTest::newRow("white") << 0xFFFFFFu << 0xFFFFFFu << 0xA6A6A6u << true;
    QTest::newRow("black") << 0x000000u << 0x595959u << 0x000000u << false;
    // 10 + 245 * 0.35 = 95.75 and 10 * 0.65 = 6.5: the half rounds up.
    QTest::newRow("half rounds away from zero") << 0x0A0A0Au << 0x606060u << 0x070707u << false;
    QTest::newRow("bits above 24 ignored") << 0xFF2BC48Au << 0x75D9B3u << 0x1C7F5Au << true;
}

void TstAccentColor::customShades()
{
    QFETCH(quint32, base);
    QFETCH(quint32, light);
    QFETCH(quint32, deep);
    QFETCH(bool, darkText);
    const AccentColor::Shades shades = AccentColor::customShades(base);
    QCOMPARE(shades.light, light);
    QCOMPARE(shades.base, base & 0xFFFFFF);
    QCOMPARE(shades.deep, deep);
    QCOMPARE(AccentColor::needsDarkText(base & 0xFFFFFF), darkText);
}

void TstAccentColor::hex_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("plain") << 0.5 << 0.25 << 1.0 << 0x8040FFu;
    QTest::newRow("extended red clamps") << 1.4 << 0.0 << 0.0 << 0xFF0000u;
    QTest::newRow("negative clamps") << -0.2 << 0.0 << 1.0 << 0x0000FFu;
    QTest::newRow("not a number counts as 0") << qQNaN() << 1.0 << 1.0 << 0x00FFFFu;
}

void TstAccentColor::hex()
{
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);
    QFETCH(quint32, expected);
    QCOMPARE(AccentColor::hex(r, g, b), expected);
}

QTEST_GUILESS_MAIN(TstAccentColor)
#include "tst_accent_color.moc"
