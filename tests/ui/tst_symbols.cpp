#include "ui/symbols.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QTest>

namespace {

QStringList usedNames()
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/ui/symbol_names.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !name.startsWith(u'#'))
            names << name;
    }
    return names;
}

int inkedPixels(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

/// The colour of a symbol's fully inked pixels; invalid when it has none.
QColor inkOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return QColor(image.pixel(x, y));
    return {};
}

QPalette withInk(const QColor& window, const QColor& ink)
{
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, window);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::PlaceholderText})
        p.setColor(role, ink);
    return p;
}

} // namespace

/// The table from symbol names to the icon theme, and its gaps.
class TstSymbols final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsTheGaps();
    void drawsInTheGivenColourAndSize();
    void unknownNameDrawsPlaceholder();
    void fileIconOfItsType_data();
    void fileIconOfItsType();
    void shownSymbolsFollowThePalette_data();
    void shownSymbolsFollowThePalette();
};

void TstSymbols::listsTheGaps()
{
    const QStringList names = usedNames();
    QVERIFY(!names.isEmpty());
    QStringList noEntry, notInTheme;
    for (const QString& name : names) {
        if (!Symbols::themeName(name))
            noEntry << name;
        else if (!Symbols::hasMatch(name))
            notInTheme << name + QStringLiteral(" → ") + *Symbols::themeName(name);
    }
    // Gaps draw the placeholder; they are listed, not failed, so they show.
    qInfo().noquote() << "symbols without a table entry:" << noEntry.join(QStringLiteral(", "));
    qInfo().noquote() << "table entries the icon theme lacks:" << notInTheme.join(QStringLiteral(", "));
    // Every table entry is a name some view uses: no dead rows.
    for (const QString& name : Symbols::known())
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" is in the table but in no view")));
}

void TstSymbols::drawsInTheGivenColourAndSize()
{
    if (!Symbols::hasMatch(QStringLiteral("play.fill")))
        QSKIP("no Adwaita icon theme installed (scripts/install-deps.sh)");
    const QPixmap pixmap = Symbols::pixmap(QStringLiteral("play.fill"), 16, QColor(0x12, 0x34, 0x56), 2.0);
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    QCOMPARE(pixmap.size(), QSize(32, 32));
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            if (qAlpha(image.pixel(x, y)) == 255) {
                QCOMPARE(QColor(image.pixel(x, y)).rgb(), QColor(0x12, 0x34, 0x56).rgb());
                found = true;
            }
    QVERIFY(found);
}

void TstSymbols::unknownNameDrawsPlaceholder()
{
    QVERIFY(!Symbols::themeName(QStringLiteral("no.such.symbol")));
    const QPixmap placeholder = Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::white);
    QVERIFY(inkedPixels(placeholder) > 10);
    QVERIFY(!Symbols::icon(QStringLiteral("no.such.symbol"), Qt::white).isNull());
    QVERIFY(Symbols::pixmap(QString(), 0, Qt::white).width() >= 1);
}

void TstSymbols::fileIconOfItsType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("family");
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("png") << "Foto.png" << png << "image-png" << "image-x-generic";
    // The content tells where the name does not.
    QTest::newRow("png without extension") << "Foto" << png << "image-png" << "image-x-generic";
    QTest::newRow("text") << "Notizen.txt" << QByteArray("Grüezi\n") << "text-plain" << "text-x-generic";
    QTest::newRow("pdf") << "Plan.pdf" << QByteArray("%PDF-1.4\n") << "application-pdf" << "x-office-document";
}

void TstSymbols::fileIconOfItsType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, own);
    QFETCH(QString, family);
    if (!Symbols::hasMatch(QStringLiteral("play.fill")))
        QSKIP("no Adwaita icon theme installed (scripts/install-deps.sh)");
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QIcon icon = Symbols::fileIcon(file.fileName());
    // The type's own icon where the theme has it, else its family's; never a
    // blank page for a picture.
    const QString expected = QIcon::hasThemeIcon(own) ? own : QIcon::hasThemeIcon(family) ? family : QStringLiteral("text-x-generic");
    QCOMPARE(icon.name(), expected);
    QVERIFY(!icon.pixmap(40, 40).isNull());
}

void TstSymbols::shownSymbolsFollowThePalette_data()
{
    QTest::addColumn<QString>("shownBy");
    for (const char* kind : {"button", "menu action", "field action", "list row", "label", "child of a window"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TstSymbols::shownSymbolsFollowThePalette()
{
    QFETCH(QString, shownBy);
    if (!Symbols::hasMatch(QStringLiteral("trash")))
        QSKIP("no Adwaita icon theme installed (scripts/install-deps.sh)");
    const QColor night(0xFD, 0xFD, 0xFC), paper(0x09, 0x0A, 0x0A);
    QApplication::setPalette(withInk(QColor(0xF0, 0xF0, 0xEE), paper));
    const QString symbol = QStringLiteral("trash");
    const Symbols::Ink ink = Symbols::Ink::role(QPalette::ButtonText);
    QWidget window;
    std::function<QPixmap()> shown;
    if (shownBy == u"button") {
        auto* button = new QToolButton(&window);
        Symbols::setIcon(button, symbol, ink);
        shown = [button] { return button->icon().pixmap(16, 16); };
    } else if (shownBy == u"menu action") {
        auto* menu = new QMenu(&window);
        QAction* action = menu->addAction(QStringLiteral("Löschen"));
        Symbols::setIcon(action, menu, symbol, ink);
        shown = [action] { return action->icon().pixmap(16, 16); };
    } else if (shownBy == u"field action") {
        auto* field = new QLineEdit(&window);
        QAction* action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
        Symbols::setIcon(action, field, symbol, ink);
        shown = [action] { return action->icon().pixmap(16, 16); };
    } else if (shownBy == u"list row") {
        auto* list = new QListWidget(&window);
        auto* row = new QListWidgetItem(QStringLiteral("Papierkorb"), list);
        Symbols::setIcon(row, symbol, QPalette::ButtonText);
        // Rows may move and go: the symbols stay with the rows.
        delete new QListWidgetItem(QStringLiteral("weg"), list);
        shown = [list] { return list->item(0)->icon().pixmap(16, 16); };
    } else if (shownBy == u"label") {
        auto* label = new QLabel(&window);
        Symbols::setPixmap(label, symbol, 16, ink);
        shown = [label] { return label->pixmap(); };
    } else {
        // Built before it has a window, as panes build their rows; then
        // taken into a window of its own palette.
        auto* button = new QToolButton;
        Symbols::setIcon(button, symbol, ink);
        shown = [button] { return button->icon().pixmap(16, 16); };
        QWidget own;
        own.setPalette(withInk(QColor(0x1E, 0x1F, 0x1F), night));
        button->setParent(&own);
        QCOMPARE(inkOf(shown()).rgb(), night.rgb());
        button->setParent(&window);
    }
    QCOMPARE(inkOf(shown()).rgb(), paper.rgb());
    // An open window: the application's palette reaches it through its
    // window on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // The theme switched at run time: the application's palette changes.
    QApplication::setPalette(withInk(QColor(0x1E, 0x1F, 0x1F), night));
    QTRY_COMPARE(inkOf(shown()).rgb(), night.rgb());
    QApplication::setPalette(withInk(QColor(0xF0, 0xF0, 0xEE), paper));
    QTRY_COMPARE(inkOf(shown()).rgb(), paper.rgb());
}

QTEST_MAIN(TstSymbols)
#include "tst_symbols.moc"
