#include "fake_desktop.h"

#include "core/prefs.h"
#include "ui/form_style.h"
#include "ui/theme_controller.h"
#include "support/contrast.h"

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// An unchecked indicator of the style, drawn on `background`.
QImage indicator(QStyle::PrimitiveElement element, const QPalette& palette, const QColor& background, bool enabled = true)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    const QStyle* style = QApplication::style();
    QStyleOptionViewItem item;
    QStyleOptionButton button;
    QStyleOption* option = element == QStyle::PE_IndicatorItemViewItemCheck ? static_cast<QStyleOption*>(&item) : &button;
    option->palette = palette;
    option->rect = QRect(3, 3, 14, 14);
    option->state = QStyle::State_Off | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    style->drawPrimitive(element, option, &painter);
    return image;
}

} // namespace

/// The appearance reaches the program's windows always, and the desktop
/// only when asked.
class TstThemeController final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void applies_data();
    void applies();
    void systemFollowsTheDesktopLive();
    void failedSwitchStillSetsWallpaper();
    void controlEdgesStandOut_data();
    void controlEdgesStandOut();
    void fieldsOfEveryKindShowTheirEdge_data();
    void fieldsOfEveryKindShowTheirEdge();
    void chosenSegmentStandsOut_data();
    void chosenSegmentStandsOut();
    void disabledTextIsNotEtched_data();
    void disabledTextIsNotEtched();

private:
    QTemporaryDir m_dir;
};

void TstThemeController::initTestCase()
{
    fakeDesktop();
    QVERIFY(m_dir.isValid());
    FormStyle::install();
}

void TstThemeController::init()
{
    fakeDesktop().calls.clear();
    fakeDesktop().darkModeFailure.clear();
    fakeDesktop().setDarkModeValue(false);
    Prefs::shared().setNightWallpaper(std::nullopt);
    Prefs::shared().setPaperWallpaper(std::nullopt);
}

void TstThemeController::applies_data()
{
    QTest::addColumn<AppTheme>("theme");
    QTest::addColumn<bool>("switchDesktop");
    QTest::addColumn<QString>("wallpaper"); // "" none, "file" existing, "gone" deleted
    QTest::addColumn<bool>("windowsDark");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("night at start leaves the desktop") << AppTheme::night << false << "file" << true << QStringList();
    QTest::newRow("system never switches the desktop") << AppTheme::system << true << "file" << false << QStringList();
    QTest::newRow("paper without wallpaper") << AppTheme::paper << true << "" << false << QStringList{"light"};
    QTest::newRow("night with wallpaper") << AppTheme::night << true << "file" << true << QStringList{"dark", "wallpaper @"};
    QTest::newRow("night with deleted wallpaper") << AppTheme::night << true << "gone" << true << QStringList{"dark"};
}

void TstThemeController::applies()
{
    QFETCH(AppTheme, theme);
    QFETCH(bool, switchDesktop);
    QFETCH(QString, wallpaper);
    QFETCH(bool, windowsDark);
    QFETCH(QStringList, calls);
    const QString path = m_dir.filePath(QStringLiteral("bild.png"));
    if (!wallpaper.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        if (wallpaper == u"gone")
            QVERIFY(QFile::remove(path));
        Prefs::shared().setNightWallpaper(path);
        Prefs::shared().setPaperWallpaper(std::nullopt);
    }
    ThemeController().apply(theme, switchDesktop);
    QCOMPARE(ThemeController::windowsAreDark(), windowsDark);
    calls.replaceInStrings(QStringLiteral("@"), path);
    QCOMPARE(fakeDesktop().calls, calls);
}

void TstThemeController::systemFollowsTheDesktopLive()
{
    ThemeController().apply(AppTheme::system, false);
    QVERIFY(!ThemeController::windowsAreDark());
    fakeDesktop().setDarkModeValue(true);
    QVERIFY(ThemeController::windowsAreDark());
    // A fixed appearance stops following.
    ThemeController().apply(AppTheme::paper, false);
    fakeDesktop().setDarkModeValue(false);
    fakeDesktop().setDarkModeValue(true);
    QVERIFY(!ThemeController::windowsAreDark());
}

void TstThemeController::failedSwitchStillSetsWallpaper()
{
    const QString path = m_dir.filePath(QStringLiteral("papier.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Prefs::shared().setPaperWallpaper(path);
    fakeDesktop().darkModeFailure = DesktopSettings::darkModeFailedText();
    ThemeController().apply(AppTheme::paper, true);
    QCOMPARE(fakeDesktop().calls, (QStringList{"light", "wallpaper " + path}));
    // The wallpaper that followed does not hide the failed switch.
    QCOMPARE(fakeDesktop().message(), DesktopSettings::darkModeFailedText());
    QVERIFY(!ThemeController::windowsAreDark());
    // Applying a wallpaper directly checks the file the same way.
    fakeDesktop().calls.clear();
    ThemeController().applyWallpaper(std::nullopt);
    ThemeController().applyWallpaper(m_dir.filePath(QStringLiteral("fehlt.png")));
    QVERIFY(fakeDesktop().calls.isEmpty());
}

QTEST_MAIN(TstThemeController)
void TstThemeController::controlEdgesStandOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("background"); // the palette role the control lies on
    QTest::addColumn<bool>("enabled");
    for (const bool dark : {true, false}) {
        const char* name = dark ? "Nacht" : "Papier";
        QTest::addRow("%s check box", name) << dark << int(QStyle::PE_IndicatorCheckBox) << int(QPalette::Window) << true;
        QTest::addRow("%s disabled check box", name) << dark << int(QStyle::PE_IndicatorCheckBox) << int(QPalette::Window) << false;
        QTest::addRow("%s radio button", name) << dark << int(QStyle::PE_IndicatorRadioButton) << int(QPalette::Window) << true;
        // The tiles of «Insel › Kacheln» are rows of a list, on its base.
        QTest::addRow("%s list row box", name) << dark << int(QStyle::PE_IndicatorItemViewItemCheck) << int(QPalette::Base) << true;
        QTest::addRow("%s button", name) << dark << int(QStyle::PE_PanelButtonCommand) << int(QPalette::Window) << true;
        QTest::addRow("%s field", name) << dark << int(QStyle::PE_FrameLineEdit) << int(QPalette::Window) << true;
    }
}

void TstThemeController::controlEdgesStandOut()
{
    QFETCH(bool, dark);
    QFETCH(int, element);
    QFETCH(int, background);
    QFETCH(bool, enabled);
    if (!qobject_cast<FormStyle*>(QApplication::style()) || !static_cast<FormStyle*>(QApplication::style())->baseStyle()
        || static_cast<FormStyle*>(QApplication::style())->baseStyle()->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        QSKIP("the desktop's style is not Qt's Fusion");
    const QPalette palette = dark ? ThemeController::darkPalette() : ThemeController::lightPalette();
    const QColor ground = palette.color(QPalette::ColorRole(background));
    const double edge = Contrast::strongestAgainst(indicator(QStyle::PrimitiveElement(element), palette, ground, enabled), ground);
    QVERIFY2(edge >= 3.0, qPrintable(QStringLiteral("edge %1 : 1").arg(edge, 0, 'f', 2)));
}

void TstThemeController::fieldsOfEveryKindShowTheirEdge_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("kind");
    for (const bool dark : {true, false})
        for (const char* kind : {"combo box", "spin box", "line edit"})
            QTest::addRow("%s %s", dark ? "Nacht" : "Papier", kind) << dark << QString::fromLatin1(kind);
}

void TstThemeController::fieldsOfEveryKindShowTheirEdge()
{
    QFETCH(bool, dark);
    QFETCH(QString, kind);
    const QPalette palette = dark ? ThemeController::darkPalette() : ThemeController::lightPalette();
    std::unique_ptr<QWidget> field;
    if (kind == u"combo box")
        field = std::make_unique<QComboBox>();
    else if (kind == u"spin box")
        field = std::make_unique<QSpinBox>();
    else
        field = std::make_unique<QLineEdit>();
    field->setPalette(palette);
    field->resize(120, 28);
    QImage image(field->size(), QImage::Format_RGB32);
    image.fill(palette.color(QPalette::Window));
    field->render(&image);
    // The left edge, half way down, and the pixel beside it outside.
    double best = 1;
    for (int x = 0; x < 3; ++x)
        best = std::max(best, Contrast::ratio(QColor(image.pixel(x, image.height() / 2)), palette.color(QPalette::Window)));
    QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("edge %1 : 1").arg(best, 0, 'f', 2)));
}

void TstThemeController::chosenSegmentStandsOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("Nacht") << true;
    QTest::newRow("Papier") << false;
}

void TstThemeController::chosenSegmentStandsOut()
{
    QFETCH(bool, dark);
    const QPalette palette = dark ? ThemeController::darkPalette() : ThemeController::lightPalette();
    const auto face = [&palette](bool chosen) {
        QPushButton button(QStringLiteral("Nacht"));
        button.setPalette(palette);
        button.setCheckable(true);
        button.setChecked(chosen);
        button.resize(120, 30);
        QImage image(button.size(), QImage::Format_RGB32);
        image.fill(palette.color(QPalette::Window));
        button.render(&image);
        // Beside the words, inside the edge.
        return QColor(image.pixel(8, 15));
    };
    const QColor chosen = face(true), other = face(false), window = palette.color(QPalette::Window);
    // The chosen one stands out from the window as an edge must, and is
    // plainly another colour than its neighbours (the style's own sunken
    // face is 1.1 : 1 beside them).
    QVERIFY2(Contrast::ratio(chosen, window) >= 3.0, qPrintable(chosen.name() + QStringLiteral(" on ") + window.name()));
    QVERIFY2(Contrast::ratio(chosen, other) >= 2.0, qPrintable(chosen.name() + QStringLiteral(" beside ") + other.name()));
}

void TstThemeController::disabledTextIsNotEtched_data() { chosenSegmentStandsOut_data(); }

void TstThemeController::disabledTextIsNotEtched()
{
    QFETCH(bool, dark);
    const QPalette palette = dark ? ThemeController::darkPalette() : ThemeController::lightPalette();
    QMenu menu;
    menu.setPalette(palette);
    menu.addAction(QStringLiteral("Nicht verfügbar"))->setEnabled(false);
    menu.adjustSize();
    QImage image(menu.size(), QImage::Format_RGB32);
    menu.render(&image);
    // Every pixel lies between the menu's ground and the disabled text: an
    // etch is a copy in a third colour, lighter than both.
    const QColor ground(image.pixel(2, image.height() / 2));
    const QColor text = palette.color(QPalette::Disabled, QPalette::Text);
    const int low = std::min(ground.lightness(), text.lightness()) - 8;
    const int high = std::max(ground.lightness(), text.lightness()) + 8;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            outside += QColor(image.pixel(x, y)).lightness() > high || QColor(image.pixel(x, y)).lightness() < low;
    QVERIFY2(outside == 0, qPrintable(QStringLiteral("%1 pixels of an etch").arg(outside)));
}

#include "tst_theme_controller.moc"
