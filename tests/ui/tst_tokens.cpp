#include "fake_desktop.h"

#include "core/defaults.h"
#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "support/patience.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QTest>

namespace {
/// A value whose setter, on its way, heads somewhere else: the way a
/// layout that a step of the outline resizes asks for a new outline.
class Wandering final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel)
public:
    double level() const { return m_level; }
    void setLevel(double level)
    {
        m_level = level;
        ++steps;
        if (!turned && level > 0.3) {
            turned = true;
            Motion::animate(this, "level", 5.0, Motion::quick());
            // The animation whose step this is has yet to return from it.
            firstOutlivedItsStep = !first.isNull();
        }
    }
    QPointer<QVariantAnimation> first;
    int steps = 0;
    bool turned = false;
    bool firstOutlivedItsStep = false;

private:
    double m_level = 0;
};

QColor hex(quint32 rgb, double opacity = 1)
{
    QColor c = colorFromHex(rgb);
    c.setAlphaF(float(opacity));
    return c;
}
} // namespace

/// Palette roles, styles, accent themes and surfaces across the states the
/// desktop and the user can put them in.
class TstTokens final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void palette_data();
    void palette();
    void styleFromEnvironmentAndStore_data();
    void styleFromEnvironmentAndStore();
    void assigningStyleWritesAlwaysNotifiesOnChange();
    void themeFromEnvironmentAndStore_data();
    void themeFromEnvironmentAndStore();
    void systemThemeFollowsDesktopAccent();
    void systemAccentIsOneColourInEveryStyle_data();
    void systemAccentIsOneColourInEveryStyle();
    void customColourThemeAndStoredValue();
    void assigningThemeWritesAlwaysNotifiesOnChange();
    void surface_data();
    void surface();
    void springsSettleAndReducedMotionJumps();
    void replacingAnAnimationFromItsOwnStep();
    void replacedDelayedAnimationNeverStarts();
};

void TstTokens::initTestCase() { fakeDesktop(); }

void TstTokens::init()
{
    qunsetenv("APP_ISLAND_STYLE");
    qunsetenv("APP_ACCENT");
    Defaults::standard().removeAll();
    fakeDesktop().setDarkModeValue(false);
    fakeDesktop().setIncreaseContrast(false);
    fakeDesktop().setReduceMotion(false);
    fakeDesktop().setAccentColor(std::nullopt);
    ThemeStore::shared().reload();
    IslandTheme::shared().reload();
}

void TstTokens::palette_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<QString>("themeID");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QColor>("expected");
    const QColor desktopAccent = hex(0x3584E4);

    QTest::newRow("notch background") << "notch" << false << false << "system" << "background" << hex(0);
    QTest::newRow("notch card") << "notch" << false << false << "system" << "card" << hex(0x2A2C2C, 0.55);
    QTest::newRow("notch ignores a dark desktop") << "notch" << true << false << "system" << "cardHover" << hex(0x2A2C2C, 0.85);
    QTest::newRow("notch field") << "notch" << false << false << "system" << "field" << hex(0, 0.35);
    QTest::newRow("notch system accent is the desktop's") << "notch" << false << false << "system" << "accent" << desktopAccent;
    QTest::newRow("glass light background clear") << "glass" << false << false << "system" << "background" << hex(0, 0);
    QTest::newRow("glass light hover") << "glass" << false << false << "system" << "cardHover" << hex(0, 0.14);
    QTest::newRow("glass dark hover") << "glass" << true << false << "system" << "cardHover" << hex(0xFFFFFF, 0.14);
    QTest::newRow("glass dark secondary") << "glass" << true << false << "system" << "secondaryText" << hex(0xFFFFFF, 0.75);
    QTest::newRow("glass light secondary") << "glass" << false << false << "system" << "secondaryText" << hex(0, 0.65);
    QTest::newRow("glass light keeps tertiary") << "glass" << false << false << "system" << "tertiaryText" << hex(0x6B6E6D, 0.8);
    QTest::newRow("glass light onWarm is primary") << "glass" << false << false << "system" << "onWarm" << hex(0x090A0A);
    QTest::newRow("glass system accent is the desktop's") << "glass" << false << false << "system" << "accent" << desktopAccent;
    QTest::newRow("blue on notch") << "notch" << false << false << "blue" << "accent" << hex(0x0A84FF);
    QTest::newRow("blue dot") << "notch" << false << false << "blue" << "dot" << hex(0x0A84FF);
    QTest::newRow("blue white on accent") << "notch" << false << false << "blue" << "onAccent" << hex(0xFFFFFF);
    QTest::newRow("yellow dark on accent") << "notch" << false << false << "yellow" << "onAccent" << hex(0x16161C);
    QTest::newRow("notch accent text is the light shade") << "notch" << false << false << "blue" << "accentText" << hex(0x7CC0FF);
    QTest::newRow("glass dark accent text light shade") << "glass" << true << false << "blue" << "accentText" << hex(0x7CC0FF);
    QTest::newRow("glass light accent text deep shade") << "glass" << false << false << "blue" << "accentText" << hex(0x0064D2);
    QTest::newRow("unknown id acts as system") << "notch" << false << false << "nosuch" << "accent" << desktopAccent;
    QTest::newRow("contrast separator") << "notch" << false << true << "system" << "separator" << hex(0xFDFDFC, 0.35);
    QTest::newRow("contrast secondary") << "glass" << false << true << "system" << "secondaryText" << hex(0x090A0A, 0.9);
    QTest::newRow("contrast tertiary") << "notch" << false << true << "system" << "tertiaryText" << hex(0xFDFDFC, 0.78);
}

void TstTokens::palette()
{
    QFETCH(QString, style);
    QFETCH(bool, dark);
    QFETCH(bool, contrast);
    QFETCH(QString, themeID);
    QFETCH(QString, role);
    QFETCH(QColor, expected);
    fakeDesktop().setAccentColor(hex(0x3584E4));
    fakeDesktop().setDarkModeValue(dark);
    fakeDesktop().setIncreaseContrast(contrast);
    IslandTheme::shared().setStyle(*IslandStyles::fromRawValue(style));
    ThemeStore::shared().setThemeID(themeID);
    const IslandPalette p = IslandTheme::shared().palette();
    const QMap<QString, QColor> roles = {
        {"background", p.background}, {"card", p.card}, {"cardHover", p.cardHover}, {"field", p.field},
        {"accent", p.accent}, {"accentText", p.accentText}, {"onAccent", p.onAccent}, {"dot", p.dot},
        {"secondaryText", p.secondaryText}, {"tertiaryText", p.tertiaryText}, {"separator", p.separator},
        {"onWarm", p.onWarm},
    };
    QVERIFY(roles.contains(role));
    const QColor actual = roles.value(role);
    QCOMPARE(actual.rgb(), expected.rgb());
    QVERIFY2(std::abs(actual.alphaF() - expected.alphaF()) < 0.005, qPrintable(QString::number(actual.alphaF())));
}

void TstTokens::styleFromEnvironmentAndStore_data()
{
    QTest::addColumn<QVariant>("environment"); // invalid = unset
    QTest::addColumn<QString>("stored");
    QTest::addColumn<IslandStyle>("expected");
    QTest::newRow("stored glass") << QVariant() << "glass" << IslandStyle::glass;
    QTest::newRow("nothing stored") << QVariant() << "" << IslandStyle::notch;
    QTest::newRow("stored junk") << QVariant() << "Glass" << IslandStyle::notch;
    QTest::newRow("env glass beats store") << QVariant("glass") << "notch" << IslandStyle::glass;
    QTest::newRow("env capitalised is notch") << QVariant("Glass") << "glass" << IslandStyle::notch;
    QTest::newRow("env empty is notch") << QVariant("") << "glass" << IslandStyle::notch;
    QTest::newRow("env other word is notch") << QVariant("frosted") << "glass" << IslandStyle::notch;
}

void TstTokens::styleFromEnvironmentAndStore()
{
    QFETCH(QVariant, environment);
    QFETCH(QString, stored);
    QFETCH(IslandStyle, expected);
    if (!stored.isEmpty())
        Defaults::standard().set(QStringLiteral("island.style"), stored);
    if (environment.isValid())
        qputenv("APP_ISLAND_STYLE", environment.toString().toUtf8());
    IslandTheme::shared().reload();
    QCOMPARE(IslandTheme::shared().style(), expected);
}

void TstTokens::assigningStyleWritesAlwaysNotifiesOnChange()
{
    IslandTheme& theme = IslandTheme::shared();
    QSignalSpy changed(&theme, &IslandTheme::styleChanged);
    theme.setStyle(IslandStyle::notch);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Defaults::standard().string(QStringLiteral("island.style")), QStringLiteral("notch"));
    theme.setStyle(IslandStyle::glass);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Defaults::standard().string(QStringLiteral("island.style")), QStringLiteral("glass"));
    // Switching the desktop's appearance changes the glass palette only.
    const IslandPalette lightGlass = theme.palette();
    fakeDesktop().setDarkModeValue(true);
    QVERIFY(!(theme.palette() == lightGlass));
    theme.setStyle(IslandStyle::notch);
    QCOMPARE(theme.palette(), IslandPalette::notch());
}

void TstTokens::themeFromEnvironmentAndStore_data()
{
    QTest::addColumn<QVariant>("environment");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expectedID");
    QTest::newRow("env blue beats store") << QVariant("blue") << "red" << "blue";
    QTest::newRow("env empty") << QVariant("") << "red" << "system";
    QTest::newRow("env unknown") << QVariant("sepia") << "red" << "system";
    QTest::newRow("stored") << QVariant() << "teal" << "teal";
    QTest::newRow("nothing") << QVariant() << "" << "system";
}

void TstTokens::themeFromEnvironmentAndStore()
{
    QFETCH(QVariant, environment);
    QFETCH(QString, stored);
    QFETCH(QString, expectedID);
    fakeDesktop().setAccentColor(hex(0x3584E4));
    if (!stored.isEmpty())
        Defaults::standard().set(QStringLiteral("appearance.accent"), stored);
    if (environment.isValid())
        qputenv("APP_ACCENT", environment.toString().toUtf8());
    ThemeStore::shared().reload();
    QCOMPARE(ThemeStore::shared().theme().id, expectedID);
    // Reading never writes the key.
    QCOMPARE(Defaults::standard().contains(QStringLiteral("appearance.accent")), !stored.isEmpty());
}

void TstTokens::systemAccentIsOneColourInEveryStyle_data()
{
    QTest::addColumn<QColor>("desktop"); // invalid: the desktop names no accent
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("no desktop accent") << QColor() << false << hex(0xD63C7A);
    QTest::newRow("no desktop accent, dark") << QColor() << true << hex(0xD63C7A);
    QTest::newRow("desktop accent") << hex(0x3584E4) << false << hex(0x3584E4);
    QTest::newRow("desktop accent, dark") << hex(0x3584E4) << true << hex(0x3584E4);
}

void TstTokens::systemAccentIsOneColourInEveryStyle()
{
    QFETCH(QColor, desktop);
    QFETCH(bool, dark);
    QFETCH(QColor, expected);
    // The windows' appearance is set first; the accent changes under it.
    ThemeController().apply(dark ? AppTheme::night : AppTheme::paper, false);
    ThemeStore::shared().setThemeID(QStringLiteral("blue"));
    fakeDesktop().setAccentColor(desktop.isValid() ? std::optional<QColor>(desktop) : std::nullopt);
    fakeDesktop().setDarkModeValue(dark);
    ThemeStore::shared().setThemeID(QStringLiteral("system"));
    QMap<QString, QColor> seen;
    for (const IslandStyle style : {IslandStyle::notch, IslandStyle::glass}) {
        IslandTheme::shared().setStyle(style);
        const IslandPalette p = IslandTheme::shared().palette();
        seen.insert(IslandStyles::rawValue(style) + QStringLiteral(" accent"), p.accent);
        seen.insert(IslandStyles::rawValue(style) + QStringLiteral(" dot"), p.dot);
    }
    // The windows wear the same: their tint and the application palette's highlight.
    QWidget window;
    Themed::apply(&window);
    seen.insert(QStringLiteral("window highlight"), window.palette().color(QPalette::Highlight));
    seen.insert(QStringLiteral("application highlight"), QApplication::palette().color(QPalette::Highlight));
    seen.insert(QStringLiteral("system accent"), Theme::systemAccent());
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(it.value().rgb() == expected.rgb(), qPrintable(it.key() + QStringLiteral(": ") + it.value().name()));
}

void TstTokens::systemThemeFollowsDesktopAccent()
{
    ThemeStore& store = ThemeStore::shared();
    QSignalSpy changed(&store, &ThemeStore::themeChanged);
    QVERIFY(store.macIsMulticolor());
    QCOMPARE(store.theme().tint(), std::optional<QColor>(hex(0xD63C7A)));
    fakeDesktop().setAccentColor(hex(0x3584E4));
    QVERIFY(!store.macIsMulticolor());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(store.theme().tint(), std::nullopt);
    QCOMPARE(store.theme().accentText().resolve(false, false), hex(0x3584E4));
    // A window tinted by the store follows without a restart.
    QWidget window;
    Themed::apply(&window, store);
    QCOMPARE(window.palette().color(QPalette::Highlight), hex(0x3584E4));
    fakeDesktop().setAccentColor(std::nullopt);
    QCOMPARE(window.palette().color(QPalette::Highlight), hex(0xD63C7A));
}

void TstTokens::customColourThemeAndStoredValue()
{
    ThemeStore& store = ThemeStore::shared();
    QCOMPARE(store.customHex(), 0x2BC48Au);
    Defaults::standard().set(QStringLiteral("appearance.customHex"), 5);
    Defaults::standard().set(QStringLiteral("appearance.accentCustom"), QStringLiteral("0x123456"));
    store.reload();
    QCOMPARE(store.customHex(), 0x2BC48Au);
    store.setCustomHex(0x0A84FF);
    QCOMPARE(Defaults::standard().integer(QStringLiteral("appearance.accentCustom")), 0x0A84FF);
    store.setThemeID(QStringLiteral("custom"));
    const Theme theme = store.theme();
    QCOMPARE(theme.name, QStringLiteral("Eigene Farbe"));
    QCOMPARE(theme.shades->light, 0x60AFFFu);
    QCOMPARE(theme.shades->deep, 0x0756A6u);
    QVERIFY(!theme.darkText);
    const AppearanceColor text = theme.accentText();
    QCOMPARE(text.resolve(false, false), hex(0x0756A6));
    QCOMPARE(text.resolve(true, false), hex(0x60AFFF));
    // High-contrast appearances take their own value when given, else the plain one.
    const AppearanceColor four{0x111111, 0x222222, 0x333333, std::nullopt};
    QCOMPARE(four.resolve(false, true), hex(0x333333));
    QCOMPARE(four.resolve(true, true), hex(0x222222));
    QCOMPARE(colorHex(QColor::fromRgbF(0.5f, 0.25f, 1.0f)), 0x8040FFu);
    QCOMPARE(colorHex(QColor()), 0u);
}

void TstTokens::assigningThemeWritesAlwaysNotifiesOnChange()
{
    ThemeStore& store = ThemeStore::shared();
    QSignalSpy changed(&store, &ThemeStore::themeIDChanged);
    store.setThemeID(QStringLiteral("system"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Defaults::standard().string(QStringLiteral("appearance.accent")), QStringLiteral("system"));
    store.setThemeID(QStringLiteral("mint"));
    QCOMPARE(changed.count(), 1);
}

void TstTokens::surface_data()
{
    QTest::addColumn<IslandStyle>("style");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<IslandSurfaceTone>("tone");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("hairline");
    QTest::newRow("glass light warm") << IslandStyle::glass << false << false << IslandSurfaceTone::warm << hex(0, 0.14) << hex(0, 0);
    QTest::newRow("glass light plain") << IslandStyle::glass << false << false << IslandSurfaceTone::plain << hex(0, 0.09) << hex(0, 0);
    QTest::newRow("glass dark plain") << IslandStyle::glass << true << false << IslandSurfaceTone::plain << hex(0xFFFFFF, 0.09) << hex(0, 0);
    QTest::newRow("notch plain") << IslandStyle::notch << false << false << IslandSurfaceTone::plain << hex(0x2A2C2C, 0.55) << hex(0xFFFFFF);
    QTest::newRow("notch with contrast has no hairline") << IslandStyle::notch << false << true << IslandSurfaceTone::warm << hex(0x2A2C2C, 0.55) << hex(0, 0);
}

void TstTokens::surface()
{
    QFETCH(IslandStyle, style);
    QFETCH(bool, dark);
    QFETCH(bool, contrast);
    QFETCH(IslandSurfaceTone, tone);
    QFETCH(QColor, fill);
    QFETCH(QColor, hairline);
    fakeDesktop().setDarkModeValue(dark);
    fakeDesktop().setIncreaseContrast(contrast);
    IslandTheme::shared().setStyle(style);
    const IslandSurface s = IslandSurface::current(tone);
    QCOMPARE(s.fill.rgba() & 0xFFFFFF, fill.rgba() & 0xFFFFFF);
    QVERIFY(std::abs(s.fill.alphaF() - fill.alphaF()) < 0.005);
    QCOMPARE(s.hairline.alpha(), hairline.alpha());
    if (hairline.alpha())
        QCOMPARE(s.hairline.rgb(), hairline.rgb());
}

void TstTokens::springsSettleAndReducedMotionJumps()
{
    for (const MotionToken* token : {&Motion::island(), &Motion::islandClose()}) {
        QCOMPARE(token->curve.valueForProgress(0), 0.0);
        QCOMPARE(token->curve.valueForProgress(1), 1.0);
        QVERIFY(std::abs(token->curve.valueForProgress(0.98) - 1.0) < 0.01);
    }
    // The under-damped island spring overshoots a little; the close spring never does.
    double peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, Motion::island().curve.valueForProgress(i / 100.0));
    QVERIFY(peak > 1.0 && peak < 1.05);
    for (int i = 0; i <= 100; ++i)
        QVERIFY(Motion::islandClose().curve.valueForProgress(i / 100.0) <= 1.0);
    QCOMPARE(Motion::contentIn().delayMs, 80);
    QCOMPARE(Motion::pulse().loops, -1);

    QObject target;
    target.setProperty("level", 0.0);
    fakeDesktop().setReduceMotion(true);
    QCOMPARE(Motion::animate(&target, "level", 1.0, Motion::quick()), nullptr);
    QCOMPARE(target.property("level").toDouble(), 1.0);
    fakeDesktop().setReduceMotion(false);
    QVERIFY(Motion::animate(&target, "level", 0.0, Motion::quick()) != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(target.property("level").toDouble(), 0.0, patience);
}

void TstTokens::replacingAnAnimationFromItsOwnStep()
{
    // The first animation's step starts the second, which replaces it while
    // that step is still running: it ends later and the second one arrives.
    Wandering target;
    target.first = Motion::animate(&target, "level", 1.0, Motion::fade());
    QVERIFY(target.first);
    // A witness of the same motion, started with it, ends when the first
    // would have ended had it gone on.
    QObject witness;
    witness.setProperty("level", 0.0);
    QPointer<QVariantAnimation> alongside = Motion::animate(&witness, "level", 1.0, Motion::fade());
    QVERIFY(alongside);
    QTRY_VERIFY_WITH_TIMEOUT(target.turned, patience);
    QVERIFY(target.firstOutlivedItsStep);
    QTRY_VERIFY_WITH_TIMEOUT(!target.first, patience);
    QTRY_COMPARE_WITH_TIMEOUT(target.level(), 5.0, patience);
    QTRY_VERIFY_WITH_TIMEOUT(!alongside, patience);
    // Nothing moves it after it arrived: a further motion runs its course
    // over the same ticks without a step of the target's.
    const int steps = target.steps;
    QPointer<QVariantAnimation> after = Motion::animate(&witness, "level", 0.0, Motion::quick());
    QVERIFY(after);
    QTRY_VERIFY_WITH_TIMEOUT(!after, patience);
    QCOMPARE(target.steps, steps);
}

void TstTokens::replacedDelayedAnimationNeverStarts()
{
    QObject target;
    target.setProperty("level", 0.0);
    QPointer<QVariantAnimation> waiting = Motion::animate(&target, "level", 9.0, Motion::contentIn());
    QVERIFY(waiting);
    // A witness of the same delayed motion, started with it, ends when the
    // replaced one would have ended had it started after all.
    QObject witness;
    witness.setProperty("level", 0.0);
    QPointer<QVariantAnimation> alongside = Motion::animate(&witness, "level", 9.0, Motion::contentIn());
    QVERIFY(alongside);
    QVERIFY(Motion::animate(&target, "level", 1.0, Motion::quick()));
    QTRY_VERIFY_WITH_TIMEOUT(!waiting, patience);
    QTRY_COMPARE_WITH_TIMEOUT(target.property("level").toDouble(), 1.0, patience);
    QTRY_COMPARE_WITH_TIMEOUT(witness.property("level").toDouble(), 9.0, patience);
    QTRY_VERIFY_WITH_TIMEOUT(!alongside, patience);
    QCOMPARE(target.property("level").toDouble(), 1.0);
}

QTEST_MAIN(TstTokens)
#include "tst_tokens.moc"
