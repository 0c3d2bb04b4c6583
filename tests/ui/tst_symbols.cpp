#include "ui/symbols.h"

#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QGuiApplication>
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

QTEST_MAIN(TstSymbols)
#include "tst_symbols.moc"
