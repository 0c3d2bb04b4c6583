#include "features/appgrid/views/app_grid_view.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

QIcon square(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(40, 120, 220));
    return QIcon(pixmap);
}

} // namespace

class TstAppGridView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An icon the theme has only small is drawn at the grid's size, filling
    // its cell as its neighbours do; a big one stays as it is.
    void iconsFillTheirCell_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("16 px alone") << 16;
        QTest::newRow("32 px alone") << 32;
        QTest::newRow("big enough") << 128;
    }
    void iconsFillTheirCell()
    {
        QFETCH(int, size);
        const QIcon icon = AppGridView::gridIcon(square(size));
        QCOMPARE(icon.actualSize(QSize(72, 72)), QSize(72, 72));
        const QImage drawn = icon.pixmap(QSize(72, 72)).toImage();
        for (const QPoint corner : {QPoint(1, 1), QPoint(70, 70)})
            QCOMPARE(QColor(drawn.pixel(corner)), QColor(40, 120, 220));
    }
};

QTEST_MAIN(TstAppGridView)
#include "tst_app_grid_view.moc"
