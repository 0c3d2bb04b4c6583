#include "fake_desktop.h"

#include "ui/content_style.h"
#include "ui/permission_row.h"
#include "ui/form_style.h"
#include "ui/text_fit.h"
#include "ui/island_bar.h"
#include "ui/island_card.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/island_press_style.h"
#include "ui/island_ring.h"
#include "ui/island_shape.h"
#include "ui/island_theme.h"
#include "ui/quellix_mark.h"
#include "ui/wordmark.h"

#include <QApplication>
#include <QPainter>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

/// Geometry and colours of the island components.
class TstComponents final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void barFill_data();
    void barFill();
    void ringSpan_data();
    void ringSpan();
    void ringStartsAtTwelveAndRunsClockwise();
    void cardWidthInWideTiles_data();
    void cardWidthInWideTiles();
    void cardGlowOnlyWhenGiven();
    void buttonFaces();
    void pressDarkensAndShrinksUnlessReduced();
    void islandShape_data();
    void islandShape();
    void markOutlineAndMenuBarImage();
    void wordmarkFits_data();
    void wordmarkFits();
    void labelsFollowAStyleChange();
    void fieldsOnBlackKeepTheBlackIslandsColours();
    void buttonsShortenLongTexts();
    void flatButtonsReadAsLinks();
    void recordingPermissionSaysWhatTheSessionLacks_data();
    void recordingPermissionSaysWhatTheSessionLacks();
};

void TstComponents::initTestCase()
{
    fakeDesktop();
    IslandTheme::shared().setStyle(IslandStyle::notch);
}

/// Texts and symbols made for one island style take the other's colours
/// when the user switches at run time, without the view being made again.
void TstComponents::labelsFollowAStyleChange()
{
    QLabel* label = ContentStyle::text(QStringLiteral("Zürich 4°"), QFont(), ContentStyle::Role::primary);
    QLabel* symbol = ContentStyle::symbol(QStringLiteral("bell"), 16, ContentStyle::Role::secondary);
    ContentStyle::tint(label, ContentStyle::Role::tertiary);
    const QColor notchText = ContentStyle::color(ContentStyle::Role::tertiary);
    const QImage notchSymbol = symbol->pixmap().toImage();
    QCOMPARE(label->palette().color(QPalette::WindowText), notchText);

    IslandTheme::shared().setStyle(IslandStyle::glass);
    QVERIFY(ContentStyle::color(ContentStyle::Role::tertiary) != notchText);
    QCOMPARE(label->palette().color(QPalette::WindowText), ContentStyle::color(ContentStyle::Role::tertiary));
    QVERIFY(symbol->pixmap().toImage() != notchSymbol);

    IslandTheme::shared().setStyle(IslandStyle::notch);
    QCOMPARE(label->palette().color(QPalette::WindowText), notchText);
    QCOMPARE(symbol->pixmap().toImage(), notchSymbol);
    delete label;
    delete symbol;
}

/// A standard button with a long text shows as much as fits and "…", and
/// the whole text again once it is wide enough.
/// The app grid's backdrop is black in every style: its field and button
/// keep the black island's colours when the island is glass.
void TstComponents::fieldsOnBlackKeepTheBlackIslandsColours()
{
    const auto picture = [](QWidget& w) {
        w.resize(160, 28);
        return w.grab().toImage();
    };
    QLineEdit blackField(QStringLiteral("Suche"));
    ContentStyle::fieldOnBlack(&blackField);
    QPushButton blackButton(QStringLiteral("Titel"));
    ContentStyle::buttonOnBlack(&blackButton);
    const QImage field = picture(blackField), button = picture(blackButton);

    IslandTheme::shared().setStyle(IslandStyle::glass);
    QLineEdit glassField(QStringLiteral("Suche"));
    ContentStyle::fieldOnBlack(&glassField);
    QPushButton glassButton(QStringLiteral("Titel"));
    ContentStyle::buttonOnBlack(&glassButton);
    QLineEdit islandField(QStringLiteral("Suche"));
    ContentStyle::field(&islandField);
    const QImage onGlass = picture(islandField);
    IslandTheme::shared().setStyle(IslandStyle::notch);
    QCOMPARE(picture(glassField), field);
    QCOMPARE(picture(glassButton), button);
    // An island field does take the glass colours.
    QVERIFY(onGlass != field);
}

void TstComponents::buttonsShortenLongTexts()
{
    const QString text = QStringLiteral("Ein sehr langer kopierter Text, der nicht in die Zeile passt");
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(&row);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    TextFit::fitButton(button, text);
    layout->addWidget(button, 1);
    row.resize(120, 30);
    row.show();
    QTRY_COMPARE(button->width(), 120);
    QVERIFY(button->text().endsWith(QStringLiteral("…")));
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) <= 120);
    row.resize(2000, 30);
    QTRY_COMPARE(button->text(), text);
}

/// A flat form button's words are drawn in the link colour, not as text.
void TstComponents::flatButtonsReadAsLinks()
{
    FormStyle style;
    QPushButton button(QStringLiteral("Insel konfigurieren…"));
    button.setFlat(true);
    button.setStyle(&style);
    QPalette palette = button.palette();
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    button.setPalette(palette);
    button.resize(button.sizeHint());
    const QImage face = button.grab().toImage();
    int blue = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            const QColor c = face.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    QVERIFY2(blue > 20, "the words are not in the link colour");
}

/// Under Wayland the desktop asks before a recording only where a backend
/// of its portal serves the screen; elsewhere the row says what is missing,
/// not that it will ask.
void TstComponents::recordingPermissionSaysWhatTheSessionLacks_data()
{
    QTest::addColumn<bool>("screenshot");
    QTest::addColumn<bool>("screenCast");
    QTest::addColumn<QString>("said");
    QTest::newRow("both") << true << true << QStringLiteral("Der Desktop fragt beim ersten Mal");
    QTest::newRow("pictures only") << true << false << QStringLiteral("Bildschirmvideos bietet das Desktop-Portal");
    QTest::newRow("videos only") << false << true << QStringLiteral("Bildschirmfotos bietet das Desktop-Portal");
    QTest::newRow("neither (weston)") << false << false << QStringLiteral("weder Bildschirmfotos noch Bildschirmvideos");
}

void TstComponents::recordingPermissionSaysWhatTheSessionLacks()
{
    QFETCH(bool, screenshot);
    QFETCH(bool, screenCast);
    QFETCH(QString, said);
    const QString text = PermissionRow::withoutGrant(Permission::screenRecording, true, {screenshot, screenCast});
    QVERIFY2(text.contains(said), qPrintable(text));
    QCOMPARE(text == QStringLiteral("Der Desktop fragt beim ersten Mal"), screenshot && screenCast);
    // An X11 session asks nothing of the portal.
    QVERIFY(PermissionRow::withoutGrant(Permission::screenRecording, false, {}).isEmpty());
}

void TstComponents::barFill_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("width");
    QTest::newRow("zero keeps its cap") << 0.0 << 4.0;
    QTest::newRow("negative") << -3.0 << 4.0;
    QTest::newRow("not a number") << qQNaN() << 4.0;
    QTest::newRow("half") << 0.5 << 50.0;
    QTest::newRow("above one is full") << 1.7 << 100.0;
}

void TstComponents::barFill()
{
    QFETCH(double, value);
    QFETCH(double, width);
    QCOMPARE(IslandBar::fillWidth(100, value), width);
}

void TstComponents::ringSpan_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("span");
    QTest::newRow("negative shows only the track") << -0.2 << 0.0;
    QTest::newRow("half") << 0.5 << 180.0;
    QTest::newRow("over full") << 3.0 << 360.0;
}

void TstComponents::ringSpan()
{
    QFETCH(double, value);
    QFETCH(double, span);
    QCOMPARE(IslandRing::arcSpan(value), span);
}

void TstComponents::ringStartsAtTwelveAndRunsClockwise()
{
    // A quarter ring in red on a transparent track: ink at 12 → 3 o'clock only.
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(10, 10);
        IslandRing::paint(painter, QRectF(0, 0, 12, 12), 0.25, Qt::red, Qt::transparent);
    }
    const auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    QVERIFY(inked(85, 18));   // between 12 and 3 o'clock, on the ring
    QVERIFY(!inked(35, 18));  // between 9 and 12
    QVERIFY(!inked(85, 102)); // between 3 and 6
}

void TstComponents::cardWidthInWideTiles_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("expected");
    QTest::newRow("narrow in wide tile") << 148 << true << 312;
    QTest::newRow("narrow in normal tile") << 148 << false << 148;
    QTest::newRow("broad in wide tile") << 400 << true << 400;
    QTest::newRow("broad in normal tile") << 400 << false << 400;
}

void TstComponents::cardWidthInWideTiles()
{
    QFETCH(int, width);
    QFETCH(bool, wide);
    QFETCH(int, expected);
    QWidget tile;
    tile.setProperty("tileWide", wide);
    auto* card = new IslandCard(width, 80, &tile);
    QCOMPARE(card->width(), expected);
    QCOMPARE(card->height(), 80);
}

void TstComponents::cardGlowOnlyWhenGiven()
{
    // Clear palette-free check: the top-left corner is redder with a red glow.
    const auto corner = [](const QColor& glow) {
        QImage image(148, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        IslandCard::paint(painter, QRectF(0, 0, 148, 80), glow, 0);
        painter.end();
        return QColor(image.pixel(14, 14));
    };
    const QColor plain = corner(QColor());
    const QColor glowing = corner(Qt::red);
    QVERIFY(glowing.red() > plain.red() + 40);
    // At most 0.35 of the glow reaches the card.
    QVERIFY(glowing.red() < plain.red() + 0.36 * 255);
}

void TstComponents::buttonFaces()
{
    const IslandPalette p = IslandTheme::shared().palette();
    QCOMPARE(IslandIconButton::face(true, false).fill, p.accent);
    QCOMPARE(IslandIconButton::face(true, true).symbol, p.onAccent);
    QCOMPARE(IslandIconButton::face(false, false).fill, p.card);
    QCOMPARE(IslandIconButton::face(false, true).fill, p.cardHover);
    const auto danger = IslandPillButton::face(IslandPillButton::Kind::danger, false);
    QCOMPARE(danger.fill.rgb(), p.danger.rgb());
    QVERIFY(std::abs(danger.fill.alphaF() - 0.35) < 0.01);
    const auto dangerHover = IslandPillButton::face(IslandPillButton::Kind::danger, true);
    QVERIFY(std::abs(dangerHover.fill.alphaF() - 0.35 * 0.85) < 0.01);
    QCOMPARE(IslandPillButton::face(IslandPillButton::Kind::warm, false).fill, p.warmFill);
    QCOMPARE(IslandPillButton::face(IslandPillButton::Kind::secondary, false).text, p.primaryText);
}

void TstComponents::pressDarkensAndShrinksUnlessReduced()
{
    const QColor pressed = IslandPressStyle::adjust(QColor(100, 100, 100), 1);
    QCOMPARE(pressed.red(), 100 - qRound(0.06 * 255));
    const auto drawn = [](bool reduce, bool enabled) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        IslandPressStyle::begin(painter, QRectF(0, 0, 100, 100), 1, enabled, reduce);
        painter.fillRect(QRectF(0, 0, 100, 100), Qt::white);
        painter.end();
        return image;
    };
    QCOMPARE(qAlpha(drawn(false, true).pixel(0, 0)), 0);   // shrunk away from the corner
    QCOMPARE(qAlpha(drawn(true, true).pixel(0, 0)), 255);  // reduced motion: full size
    QVERIFY(std::abs(qAlpha(drawn(true, false).pixel(50, 50)) - 140) <= 1); // disabled at 0.55
}

void TstComponents::islandShape_data()
{
    QTest::addColumn<IslandShape>("shape");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("shoulder");
    QTest::addColumn<double>("radius");
    QTest::newRow("shoulder capped by a quarter of the width") << IslandShape{4, 10} << QRectF(0, 0, 20, 40) << 5.0 << 4.0;
    QTest::newRow("radius capped by height less shoulder") << IslandShape{40, 6} << QRectF(0, 0, 200, 30) << 6.0 << 24.0;
    QTest::newRow("no shoulder") << IslandShape{10, 0} << QRectF(0, 0, 100, 40) << 0.0 << 10.0;
}

void TstComponents::islandShape()
{
    QFETCH(IslandShape, shape);
    QFETCH(QRectF, rect);
    QFETCH(double, shoulder);
    QFETCH(double, radius);
    QCOMPARE(shape.effectiveShoulder(rect), shoulder);
    QCOMPARE(shape.effectiveRadius(rect), radius);
    const QPainterPath path = shape.path(rect);
    QCOMPARE(path.boundingRect(), rect);
    // The top runs the full width; the bottom edge is narrower by the shoulders.
    QVERIFY(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
    if (shoulder > 0)
        QVERIFY(!path.contains(QPointF(rect.left() + shoulder / 2, rect.bottom() - radius - 1)));
}

void TstComponents::markOutlineAndMenuBarImage()
{
    const QRectF b = QuellixMark::outline().boundingRect();
    QVERIFY(std::abs(b.width() - 820) < 12);
    QVERIFY(std::abs(b.height() - 737) < 12);
    const QImage image = QuellixMark::menuBarPixels(15, 2);
    QCOMPARE(image.height(), 30);
    QVERIFY(std::abs(image.width() / 2.0 - 16.7) < 0.6);
    QCOMPARE(image.text(QStringLiteral("Description")), QStringLiteral("Quellix"));
    const QIcon icon = QuellixMark::menuBarImage(15);
    QVERIFY(icon.isMask());
    QCOMPARE(icon.availableSizes().constFirst().height(), 15);
    const QRectF fitted = QuellixMark::path(QRectF(0, 0, 300, 100)).boundingRect();
    QVERIFY(std::abs(fitted.height() - 100) < 0.01);
    QVERIFY(std::abs(fitted.center().x() - 150) < 0.01);
}

void TstComponents::wordmarkFits_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("fillsHeight");
    QTest::newRow("wider than the mark") << QRectF(0, 0, 1000, 40) << true;
    QTest::newRow("narrower than the mark") << QRectF(10, 0, 100, 200) << false;
}

void TstComponents::wordmarkFits()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, fillsHeight);
    QVERIFY(Wordmark::text().has_value());
    const double ratio = Wordmark::aspectRatio();
    QVERIFY(ratio > 4 && ratio < 5);
    const QRectF word = Wordmark{false}.path(rect).boundingRect();
    const QRectF plus = Wordmark{true}.path(rect).boundingRect();
    const QRectF whole = word.united(plus);
    if (fillsHeight)
        QVERIFY(std::abs(whole.height() - rect.height()) < 0.01);
    else
        QVERIFY(std::abs(whole.width() - rect.width()) < 0.01);
    QVERIFY(std::abs(whole.center().x() - rect.center().x()) < 0.01);
    QVERIFY(std::abs(whole.center().y() - rect.center().y()) < 0.01);
    // The plus follows the word.
    QVERIFY(plus.left() > word.right());
}

QTEST_MAIN(TstComponents)
#include "tst_components.moc"
