// The converter in the real program on its own X server, driven from outside
// as a user would: a photo dragged from another window onto the island's
// conversion zone shows in the converter's panel, and its web preset writes
// the smaller copy beside the original and says so. Under openbox as it
// ships, which takes Alt+click for itself, a tap of Alt keeps the tools up
// to be clicked.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "x11_tools.h"

#include <QColor>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

using X11Tools::pointTo;
using X11Tools::run;
using X11Tools::xdotool;

/// A light window: under the island, so that the open island shows as dark,
/// and as the place a file is dragged from.
class Plain final : public QWidget {
public:
    Plain() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(250, 250, 250));
        setPalette(p);
    }
};

/// A photo as a camera writes it: larger than the web preset's long side.
bool makePhoto(const QString& path)
{
    QImage image(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 2000);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(40, 90, 40));
    painter.drawEllipse(QRect(400, 1200, 2200, 1400));
    painter.end();
    return image.save(path, "JPEG", 90);
}

/// How many pixels of a picture are near the given colour.
int near(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 40;
        }
    return n;
}

/// The island's tiles, and the accent that lights a drop zone and the
/// result's button.
const QColor tileGrey(23, 24, 24);
const QColor accent(214, 60, 122);

} // namespace

class TstZeruX11 final : public QObject {
    Q_OBJECT

    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_screen;
    bool m_accessible = false;

    QImage grab(const QRect& r) const
    {
        return X11Tools::grabScreen(r);
    }
    /// The island's middle, where its content shows.
    QRect middle() const { return {m_screen.center().x() - 372, m_screen.top(), 744, 300}; }
    /// A target tile of the panel, by its centre's distance from the
    /// screen's middle.
    QRect tile(int dx) const { return {m_screen.center().x() + dx - 50, m_screen.top() + 80, 100, 60}; }
    /// The picture once fades and layout have finished.
    QImage settledGrab(const QRect& r) const
    {
        return X11Tools::settled([&] { return grab(r); });
    }
    void keep(const QImage& image, const char* name) const
    {
        // Pictures for people, written only when asked for.
        const QString dir = qEnvironmentVariable("QUELLIX_ZERU_SHOTS");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QLatin1String(name)));
    }

    /// Drags the photo from `source` over the notch onto the conversion zone
    /// and lets go there, as a hand does.
    void dropOnConverter(QWidget& source, const QString& photo)
    {
        // The pointer travels with the button held from the window to the
        // notch, which opens the drop zones, then onto the conversion zone
        // (the left half of the zone row) and lets go there.
        const QPoint start(m_screen.x() + 200, m_screen.y() + 550);
        const QPoint notch(m_screen.center().x(), m_screen.top() + 10);
        const QPoint zone(m_screen.center().x() - 160, m_screen.top() + 110);
        pointTo(start);
        // The drag starts where the X server has the pointer.
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::pointerPosition() == start; }));
        QString script = QStringLiteral("sleep 0.4; ");
        const auto travel = [&script](QPoint from, QPoint to) {
            const QPoint step = (to - from) / 20;
            for (int i = 0; i < 20; ++i)
                script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ").arg(step.x()).arg(step.y());
        };
        travel(start, notch);
        // The hand rests at the notch until the zones show (a loaded machine
        // may take its time).
        const QPoint rest = start + 20 * ((notch - start) / 20);
        QTemporaryDir marks;
        const QString zonesShown = marks.filePath(QStringLiteral("zones shown"));
        script += X11Tools::hoverUntilFile(zonesShown);
        // There it lets go once the zone shows it has the photo.
        travel(rest, zone);
        const QPoint over = rest + 20 * ((zone - rest) / 20);
        const QString zoneLit = marks.filePath(QStringLiteral("zone lit"));
        script += X11Tools::hoverUntilFile(zoneLit) + QStringLiteral("xdotool mouseup 1");
        QImage last;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            const QImage before = std::exchange(last, grab(middle()));
            // The zones' cards whole and still (two pictures in a row
            // agree) while the hand rests at the notch.
            if (last == before && near(last, tileGrey) > 20000 && (QCursor::pos() - rest).manhattanLength() <= 1)
                QFile(zonesShown).open(QIODevice::WriteOnly);
            // Lit in the accent colour under the hand.
            if (last == before && near(last, accent) > 20000 && (QCursor::pos() - over).manhattanLength() <= 1)
                QFile(zoneLit).open(QIODevice::WriteOnly);
        });
        Qt::DropAction result = Qt::IgnoreAction;
        bool finished = false;
        QTimer::singleShot(100, this, [&] {
            QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
            auto* drag = new QDrag(&source);
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(photo)});
            drag->setMimeData(data);
            probe.start(200);
            result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
            probe.stop();
            finished = true;
        });
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        QVERIFY2(QFile::exists(zonesShown), "the drop zones did not show while the hand rested at the notch");
        QVERIFY2(QFile::exists(zoneLit), "the conversion zone did not light up under the photo");
        QCOMPARE(result, Qt::CopyAction);
        QVERIFY(QFile::exists(photo));
    }

    /// A light band under the island, where its picture is read, and a
    /// window below it that the file is dragged from.
    bool showAround(Plain& backdrop, Plain& source) const
    {
        backdrop.setGeometry(m_screen.x(), m_screen.y(), m_screen.width(), 320);
        backdrop.show();
        source.setGeometry(m_screen.x(), m_screen.y() + 400, 400, 300);
        source.show();
        return QTest::qWaitForWindowExposed(&backdrop, patience) && QTest::qWaitForWindowExposed(&source, patience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xprop", "openbox");
        // Openbox as it ships, as the test runner starts it (no configuration
        // of the run's own): Alt+click and Alt+drag are the window manager's.
        const QString notStock = X11Tools::openboxNotStock();
        QVERIFY2(notStock.isEmpty(), qPrintable(notStock));
        // The screen reader's view tells where a tool is on the screen; the
        // switch is on before the program starts, as a user has it.
        m_accessible = QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) && AccessibilityBus::switchOn();
        m_screen = QGuiApplication::primaryScreen()->geometry();
        {
            // A user who has been through the welcome window, with the island
            // and the converter on.
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("zeru")});
            suite.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        QVERIFY(X11Tools::startQuellix(m_app, env));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    void droppedPhotoForTheWeb()
    {
        Plain backdrop;
        Plain source;
        QVERIFY(showAround(backdrop, source));
        QTemporaryDir files;
        const QString photo = files.filePath(QStringLiteral("Foto.jpg"));
        QVERIFY(makePhoto(photo));

        dropOnConverter(source, photo);
        if (QTest::currentTestFailed())
            return;

        // The panel shows the photo's targets: of the accent, the header's
        // star alone.
        QTRY_VERIFY_WITH_TIMEOUT(near(grab(tile(-93)), tileGrey) > 3000, patience);
        const QImage targets = settledGrab(middle());
        keep(targets, "x11_targets.png");
        QVERIFY(near(targets, accent) < 1000);

        // "Für das Web", the first target beside the thumbnail.
        X11Tools::clickAt(tile(-93).center());
        const QString web = files.filePath(QStringLiteral("Foto (Web).jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(web), patience);
        // The result: a tick and the accent button that shows the file.
        QTRY_VERIFY_WITH_TIMEOUT(near(grab(middle()), accent) > 2000, patience);
        keep(settledGrab(middle()), "x11_result.png");

        QImageReader reader(web);
        QCOMPARE(reader.size(), QSize(2000, 1333));
        QVERIFY(!reader.read().isNull());
        // Beside the original, which stays as it was, and nothing else: no
        // temporary left behind.
        QCOMPARE(QDir(files.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{QStringLiteral("Foto (Web).jpg"), QStringLiteral("Foto.jpg")}));
        QCOMPARE(QImageReader(photo).size(), QSize(3000, 2000));
    }
    // The tools show while Alt is held, but openbox takes Alt+click: a tap of
    // Alt keeps them, and «1:1» is clicked without Alt.
    void toolsKeptByATapOfAlt()
    {
        if (!m_accessible)
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        const QString program = QStringLiteral("Quellix");
        const QString island = QStringLiteral("Quellix Insel");
        // The last result put away.
        const AtSpi::Node done = AtSpi::findIn(program, island, QStringLiteral("Fertig"));
        if (!done.extents.isEmpty()) {
            X11Tools::clickAt(done.extents.center());
            QVERIFY(X11Tools::waitFor([&] { return AtSpi::findIn(program, island, QStringLiteral("Fertig")).extents.isEmpty(); }));
        }
        Plain backdrop;
        Plain source;
        QVERIFY(showAround(backdrop, source));
        QTemporaryDir files;
        const QString photo = files.filePath(QStringLiteral("Foto.jpg"));
        QVERIFY(makePhoto(photo));
        dropOnConverter(source, photo);
        if (QTest::currentTestFailed())
            return;
        // The panel with its targets, saying how the tools are reached.
        QVERIFY2(X11Tools::waitFor([&] { return !AtSpi::findIn(program, island, QStringLiteral("Alt tippen für Werkzeuge")).extents.isEmpty(); }),
                 qPrintable(AtSpi::names(program).join(u',')));
        QVERIFY(AtSpi::findIn(program, island, QStringLiteral("1:1")).extents.isEmpty());

        // Alt pressed and let go alone, with the hand over the panel.
        xdotool({QStringLiteral("key"), QStringLiteral("Alt_L")});
        AtSpi::Node square;
        QVERIFY2(X11Tools::waitFor([&] {
                     square = AtSpi::findIn(program, island, QStringLiteral("1:1"));
                     return !square.extents.isEmpty();
                 }),
                 "the tools did not show after a tap of Alt");
        QVERIFY(!AtSpi::findIn(program, island, QStringLiteral("Werkzeuge · Alt tippen: zurück")).extents.isEmpty());
        keep(settledGrab(middle()), "x11_tools.png");
        X11Tools::clickAt(square.extents.center());

        // The square copy beside the original.
        const auto written = [&] {
            return QDir(files.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        };
        QVERIFY2(X11Tools::waitFor([&] { return written().size() == 2; }), qPrintable(written().join(u',')));
        QString copy;
        for (const QString& name : written())
            if (name != QLatin1String("Foto.jpg"))
                copy = files.filePath(name);
        QCOMPARE(QImageReader(copy).size(), QSize(2000, 2000));
        QCOMPARE(QImageReader(photo).size(), QSize(3000, 2000));
    }
};

QTEST_MAIN(TstZeruX11)
#include "tst_zeru_x11.moc"
