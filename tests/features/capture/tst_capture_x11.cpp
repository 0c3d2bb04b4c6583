// Screenshots in the real program on its own X server, driven from outside
// as a user takes them: the area hot key, a drag over a window of known
// colours, and the card's buttons clicked where they show; a window that
// another one covers, taken as "Fenster".

#include "features/island/island_on_screen.h"
#include "support/x11_redirect.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>

using namespace IslandOnScreen;

namespace {

const QColor kBlue(40, 90, 220);
const QColor kYellow(240, 200, 30);

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
}

/// A window of two colours side by side, 400 × 200.
class TwoColours final : public QWidget {
public:
    TwoColours() : QWidget(nullptr, Qt::FramelessWindowHint) { setWindowTitle(QStringLiteral("Zwei Farben")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), kBlue);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), kYellow);
    }
};

/// The "Löschen" button: the tallest block of rows holding long runs of the
/// danger colour dimmed on the dark card (the bright accent of "Kopieren" is
/// not, and its anti-aliased rim makes no block).
QRect dangerButton(const QImage& image)
{
    auto danger = [&](int x, int y) {
        const QColor c(image.pixel(x, y));
        return c.red() > 60 && c.red() < 160 && c.red() > c.green() + 25 && c.red() > c.blue() + 15;
    };
    QList<QRect> rows;
    for (int y = 0; y < image.height(); ++y) {
        QRect row;
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = danger(x, y) ? run + 1 : 0;
            if (run >= 30)
                row |= QRect(x - run + 1, y, run, 1);
        }
        if (!row.isEmpty())
            rows.append(row);
    }
    // The tallest block of rows in a row, then every row beside it (the
    // button's title splits the block).
    QRect best;
    QRect block;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        block = (i > 0 && rows[i].y() == rows[i - 1].y() + 1) ? block | rows[i] : rows[i];
        if (block.height() > best.height())
            best = block;
    }
    QRect button = best;
    for (const QRect& r : rows) {
        if (r.left() < best.right() && r.right() > best.left() && qAbs(r.y() - best.center().y()) < 20)
            button |= r;
    }
    return button;
}

/// A window of one colour.
class Plain final : public QWidget {
public:
    Plain(const QColor& colour, const QString& title) : QWidget(nullptr, Qt::FramelessWindowHint), m_colour(colour)
    {
        setWindowTitle(title);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

/// The screenshots in a folder.
QStringList shots(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Bildschirmfoto *.png")}, QDir::Files);
}

} // namespace

class TstCaptureX11 final : public QObject {
    Q_OBJECT

    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_screen;
    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }
    QImage grab(const QRect& r) const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool (scripts/install-deps.sh)");
        m_screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(QDir().mkpath(saveFolder()));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.sync();
        }
        QVERIFY(X11Tools::startQuellix(m_app, m_data.filePath(QStringLiteral("appdata"))));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    void areaHotKeyDragCardAndTrash()
    {
        Backdrop backdrop;
        backdrop.setGeometry(m_screen);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        TwoColours window;
        window.setGeometry(200, 400, 400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience));
        pointTo(m_screen.center().x(), m_screen.bottom() - 50);
        // The hot key freezes the screen once it shows the window's colours.
        QVERIFY(waitFor([] { return near(X11Tools::pixelAt(QPoint(300, 420)), kBlue) && near(X11Tools::pixelAt(QPoint(500, 420)), kYellow); }));

        xdotool({QStringLiteral("key"), QStringLiteral("alt+shift+super+5")});
        QTRY_VERIFY_WITH_TIMEOUT(!run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                  QStringLiteral("--name"), QStringLiteral("^Quellix Bildschirmfoto$")})
                                      .trimmed()
                                      .isEmpty(),
                                 patience);
        // Over the frozen picture: from inside the blue half into the yellow
        // one, each step once the X server has the pointer there.
        pointTo(300, 420);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 4; ++step)
            QVERIFY(X11Tools::dragStep(QPoint(300 + step * 50, 420 + step * 40)));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

        QTRY_COMPARE_WITH_TIMEOUT(shots(saveFolder()).size(), 1, patience);
        const QString path = QDir(saveFolder()).filePath(shots(saveFolder()).constFirst());
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(200, 160));
        QVERIFY(near(saved.pixelColor(5, 5), kBlue));
        QVERIFY(near(saved.pixelColor(99, 159), kBlue));
        QVERIFY(near(saved.pixelColor(100, 0), kYellow));
        QVERIFY(near(saved.pixelColor(199, 159), kYellow));

        // The same picture is on the clipboard.
        QImage copied;
        QTRY_VERIFY_WITH_TIMEOUT(!(copied = QGuiApplication::clipboard()->image()).isNull(), patience);
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), saved.convertToFormat(QImage::Format_RGB32));

        // The island opens with the card: its thumbnail shows both colours.
        // The pointer rests on the island meanwhile, so the card stays.
        const QRect island(m_screen.center().x() - 400, m_screen.top(), 800, 300);
        pointTo(m_screen.center().x() + 300, m_screen.top() + 20);
        QImage card;
        const auto thumbnailShown = [&] {
            card = settled([&] { return grab(island); });
            int blue = 0;
            int yellow = 0;
            for (int y = 0; y < card.height(); ++y)
                for (int x = 0; x < card.width(); ++x) {
                    blue += near(card.pixelColor(x, y), kBlue);
                    yellow += near(card.pixelColor(x, y), kYellow);
                }
            return blue > 1000 && yellow > 1000;
        };
        QVERIFY(QTest::qWaitFor(thumbnailShown, patience));
        keep(card, "screenshot_card.png");

        const QRect erase = dangerButton(card);
        QVERIFY(erase.width() > 30 && erase.height() > 10);
        clickAt(island.topLeft() + erase.center());
        const QString trashed = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash/files/"))
                              + QFileInfo(path).fileName();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(trashed), patience);
        QVERIFY(!QFileInfo::exists(path));
    }

    // "Fenster" on a window that another one partly covers: the picture is
    // that window alone, as it draws itself, not the screen's rectangle.
    void coveredWindowComesBackAlone()
    {
        const QStringList before = shots(saveFolder());
        Plain covered(kBlue, QStringLiteral("Unten"));
        covered.setGeometry(150, 350, 400, 300);
        covered.show();
        QVERIFY(QTest::qWaitForWindowExposed(&covered, patience));
        Plain over(kYellow, QStringLiteral("Oben"));
        over.setGeometry(400, 500, 300, 250);
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over, patience));
        QTRY_VERIFY_WITH_TIMEOUT(near(grab(QRect(450, 550, 1, 1)).pixelColor(0, 0), kYellow), patience);
        // The area capture before has ended: no window is kept off screen.
        QVERIFY(!x11Redirected(quint32(covered.winId())));

        QProcess action;
        action.setProcessEnvironment(m_app.processEnvironment());
        action.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("captureWindow")});
        QVERIFY(action.waitForFinished(patience));
        QCOMPARE(action.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                  QStringLiteral("--name"), QStringLiteral("^Quellix Bildschirmfoto$")})
                                      .trimmed()
                                      .isEmpty(),
                                 patience);
        // While the user chooses, every window's own pixels are kept.
        QVERIFY(x11Redirected(quint32(covered.winId())));
        // The click comes with its move: the window under it is the one seen.
        pointTo(200, 400);
        X11Tools::clickAt(QPoint(210, 410));

        QStringList now;
        QTRY_VERIFY_WITH_TIMEOUT((now = shots(saveFolder())).size() == before.size() + 1, patience);
        QString path;
        for (const QString& name : now) {
            if (!before.contains(name))
                path = QDir(saveFolder()).filePath(name);
        }
        const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
        keep(saved, "covered_window.png");
        QCOMPARE(saved.size(), QSize(400, 300));
        int foreign = 0;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                foreign += !near(saved.pixelColor(x, y), kBlue);
        QCOMPARE(foreign, 0);
        // The capture has ended, and with it the keeping.
        QTRY_VERIFY_WITH_TIMEOUT(!x11Redirected(quint32(covered.winId())), patience);
    }
};

QTEST_MAIN(TstCaptureX11)
#include "tst_capture_x11.moc"
