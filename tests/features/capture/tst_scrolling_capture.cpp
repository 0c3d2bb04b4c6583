#include "features/capture/scrolling_capture.h"
#include "platform/fake/window_system_fake.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

/// A window of `viewport` rows over a page of numbered rows, under a
/// toolbar that stays put; Page Down moves it by `step` rows.
struct Window {
    int toolbar = 12;
    int pageRows = 300;
    int viewport = 100;
    int step = 80;
    int top = 0;
    int presses = 0;
    quint32 active = 7;

    /// Comes to the front a moment after it is activated; until then
    /// another window covers it.
    bool raised = true;

    static QRgb row(int n) { return qRgb(n % 256, (n / 256) % 256, 90); }
    QImage picture() const
    {
        QImage image(40, toolbar + viewport, QImage::Format_RGB32);
        if (!raised) {
            image.fill(qRgb(230, 230, 230));
            return image;
        }
        for (int y = 0; y < toolbar + viewport; ++y) {
            const QRgb c = y < toolbar ? qRgb(230, 230, 230 - y) : row(top + y - toolbar);
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, c);
        }
        return image;
    }
    /// The whole page as it should come back: the toolbar once, each row once.
    QImage page() const
    {
        Window all = *this;
        all.viewport = pageRows;
        all.top = 0;
        return all.picture();
    }
};

struct World final : ScrollingCapture::Environment {
    QTemporaryDir dir;
    Window window;
    QStringList shelved;
    bool screenshotBusy = false;
    std::function<void()> onPress;
    FakeWindowSystem desktop;
    /// Every strip was read while the desktop kept window pictures.
    bool keptAtEachGrab = true;

    ScrollingCapture::Environment& environment() { return *this; }
    bool available() const override { return true; }
    bool screenshotRunning() const override { return screenshotBusy; }
    quint32 activeWindow() const override { return window.active; }
    qint64 pidOf(quint32 id) const override { return id == 1 ? qint64(42) : qint64(1000 + id); }
    qint64 ownPid() const override { return 42; }
    std::optional<quint32> largestWindow(qint64 pid) const override
    {
        return pid == 1007 ? std::optional<quint32>(7) : std::nullopt;
    }
    void activate(quint32) override
    {
        window.raised = false;
        QTimer::singleShot(1, [this] { window.raised = true; });
    }
    WindowSystem::PictureLease keepWindowPictures() override { return desktop.keepPictures(); }
    QImage grab(quint32) override
    {
        keptAtEachGrab = keptAtEachGrab && desktop.keepingPictures();
        return window.picture();
    }
    void pageDown() override
    {
        ++window.presses;
        window.top = qMin(window.top + window.step, window.pageRows - window.viewport);
        if (onPress)
            onPress();
    }
    QString folder() const override { return dir.path(); }
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)); }
    void shelve(const QString& path) override { shelved.append(path); }
    int waitMilliseconds() const override { return 5; }
    int switchMilliseconds() const override { return 200; }
    int limit() const override { return 8; }
};

} // namespace

class TstScrollingCapture final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toolbarOnceEachRowOnce()
    {
        World w;
        ScrollingCapture capture(w.environment());
        capture.capture();
        QTRY_VERIFY_WITH_TIMEOUT(!capture.running(), patience);
        // Strips at 0, 80, 160, 200; the fifth equals the fourth and is dropped.
        QCOMPARE(capture.message(), QStringLiteral("4 Streifen zusammengefügt."));
        QCOMPARE(w.window.presses, 4);
        const QString expected = QDir(w.dir.path()).filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09 scroll.png"));
        QCOMPARE(w.shelved, QStringList{expected});
        QCOMPARE(QImage(expected).convertToFormat(QImage::Format_RGB32), w.window.page());
        // Window pictures were kept for the capture's strips only.
        QVERIFY(w.keptAtEachGrab);
        QCOMPARE(w.desktop.redirects, (QList<bool>{true, false}));
    }

    void eightStripsAtMost()
    {
        World w;
        w.window.pageRows = 5000;
        ScrollingCapture capture(w.environment());
        capture.capture();
        QTRY_VERIFY_WITH_TIMEOUT(!capture.running(), patience);
        QCOMPARE(capture.message(), QStringLiteral("8 Streifen zusammengefügt."));
        QCOMPARE(w.window.presses, 7);
    }

    void anotherWindowInFrontStopsAndKeeps()
    {
        World w;
        w.onPress = [&] {
            if (w.window.presses == 2)
                w.window.active = 9;
        };
        ScrollingCapture capture(w.environment());
        capture.capture();
        QTRY_VERIFY_WITH_TIMEOUT(!capture.running(), patience);
        QVERIFY(capture.message().startsWith(QStringLiteral("2 Streifen zusammengefügt. Abgebrochen")));
        QCOMPARE(w.window.presses, 2);
        QCOMPARE(QImage(w.shelved.constFirst()).height(), w.window.toolbar + 180);
        QVERIFY(w.keptAtEachGrab);
        QCOMPARE(w.desktop.redirects, (QList<bool>{true, false}));
    }

    void refusals()
    {
        World w;
        w.screenshotBusy = true;
        ScrollingCapture capture(w.environment());
        capture.capture();
        QCOMPARE(capture.message(), QStringLiteral("Eine Aufnahme läuft bereits."));
        QVERIFY(!capture.running());

        // Our own window stays in front: after the wait, the capture gives up.
        w.screenshotBusy = false;
        w.window.active = 1;
        capture.capture();
        QVERIFY(capture.running());
        QTRY_VERIFY_WITH_TIMEOUT(!capture.running(), patience);
        QCOMPARE(capture.message(), QStringLiteral("Wechsle in das Fenster, das aufgenommen werden soll."));
        QCOMPARE(w.window.presses, 0);

        w.window.active = 3; // a process without a big enough window
        capture.capture();
        QCOMPARE(capture.message(), QStringLiteral("Kein sichtbares Fenster der vorderen App gefunden."));
    }
};

QTEST_MAIN(TstScrollingCapture)
#include "tst_scrolling_capture.moc"
