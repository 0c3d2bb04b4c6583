#include "core/shown_path.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/views/screenshot_card.h"
#include "platform/folder_watch.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {

/// The shelf with its world in the test's hands: the clock, two watched
/// folders, and what it asks of the island and the desktop.
struct World final : ScreenshotShelf::Environment {
    QTemporaryDir dir;
    QDateTime clock = QDateTime::currentDateTimeUtc();
    bool islandIsOpen = false;
    /// The card stays while the pointer rests on the island.
    bool pointerRests = true;
    bool trashWorks = true;
    bool fileManager = true;
    int opened = 0;
    int released = 0;
    QList<Toast> toasts;
    QList<QImage> copied;
    bool clipboardTakes = true; // false: the desktop refuses the write
    QStringList revealed;
    QStringList markedUp;

    QString shots() const { return dir.filePath(QStringLiteral("Screenshots")); }
    QString home() const { return dir.filePath(QStringLiteral("home")); }

    ScreenshotShelf::Environment& environment()
    {
        QDir().mkpath(shots());
        QDir().mkpath(home());
        return *this;
    }
    QDateTime now() const override { return clock; }
    QList<std::pair<QString, ShelfWatch::Folder>> folders() const override
    {
        return {{shots(), ShelfWatch::Folder::screenshots}, {home(), ShelfWatch::Folder::mixed}};
    }
    void openIsland() override
    {
        ++opened;
        islandIsOpen = true;
    }
    void releaseStickyIfIdle() override { ++released; }
    bool islandOpen() const override { return islandIsOpen; }
    bool pointerOnIsland() const override { return pointerRests; }
    void toast(const Toast& t, double) override { toasts.append(t); }
    void copyImage(const QImage& image, std::function<void(bool)> done) override
    {
        if (clipboardTakes)
            copied.append(image);
        done(clipboardTakes);
    }
    void reveal(const QString& path, std::function<void(bool)> done) override
    {
        revealed.append(path);
        done(fileManager);
    }
    void markUp(const QString& path) override { markedUp.append(path); }
    bool trash(const QString& path) override { return trashWorks && QFile::remove(path); }
    int hideMilliseconds() const override { return 60; }
};

/// What the shelf's own watch reported, seen after the shelf has judged it
/// (the shelf hears the watch first).
struct Reports {
    explicit Reports(const ScreenshotShelf& shelf) : spy(shelf.findChild<FolderWatch*>(), &FolderWatch::filesClosed) {}
    /// Waits until the watch has reported the file; false when it never did.
    bool cameFor(const QString& path)
    {
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& batch : std::as_const(spy))
                    if (batch.first().toStringList().contains(path))
                        return true;
                return false;
            },
            patience);
    }
    QSignalSpy spy;
};

QString writeImage(const QString& path, const QColor& colour = Qt::red)
{
    QImage image(32, 20, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG") ? path : QString();
}

} // namespace

class TstScreenshotShelf final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    /// The desktop's tool makes its folder at its first picture: a folder
    /// made after the start is watched once it appears, with the picture
    /// written into it at once.
    void aFolderMadeLaterIsWatched()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        QVERIFY(QDir(w.shots()).removeRecursively());
        shelf.start();
        QVERIFY(QDir().mkpath(w.shots()));
        const QString path = writeImage(QDir(w.shots()).filePath(QStringLiteral("Bildschirmfoto.png")));
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), path, patience);
        // Removed and made again: still watched.
        shelf.dismiss();
        QVERIFY(QDir(w.shots()).removeRecursively());
        QVERIFY(QDir().mkpath(w.shots()));
        const QString again = writeImage(QDir(w.shots()).filePath(QStringLiteral("Zweites.png")), Qt::blue);
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), again, patience);
    }

    /// A picture saved in two passes gets its thumbnail from the second.
    void aPictureWrittenTwiceShowsTheLastPass()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        shelf.start();
        const QString path = QDir(w.shots()).filePath(QStringLiteral("zweimal.png"));
        {
            QFile first(path);
            QVERIFY(first.open(QIODevice::WriteOnly));
            first.write("\x89PNG");
        }
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), path, patience);
        QVERIFY(writeImage(path) == path);
        QTRY_VERIFY_WITH_TIMEOUT(!shelf.thumbnail().isNull(), patience);
    }

    void startedMarginCounts_data()
    {
        QTest::addColumn<int>("startedAfterFileMs");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0.5 s before start counts") << 500 << true;
        QTest::newRow("2 s before start is old") << 2000 << false;
    }
    void startedMarginCounts()
    {
        QFETCH(int, startedAfterFileMs);
        QFETCH(bool, shown);
        World w;
        w.clock = QDateTime::currentDateTimeUtc().addMSecs(startedAfterFileMs);
        ScreenshotShelf shelf(w.environment());
        shelf.start();
        Reports reports(shelf);
        const QString path = writeImage(QDir(w.shots()).filePath(QStringLiteral("any name.png")));
        if (shown) {
            QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), path, patience);
        } else {
            QVERIFY2(reports.cameFor(path), "the watch never reported the file");
            QCOMPARE(shelf.latest(), QString());
        }
        QCOMPARE(w.opened, shown ? 1 : 0);
    }

    void newestOfOneBatchAndNeverTheOther()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        shelf.start();
        const QString older = writeImage(QDir(w.home()).filePath(QStringLiteral("Screenshot_20250307_140509.png")));
        QTest::qSleep(20); // birth times apart, in the same batch of reports
        const QString newer = writeImage(QDir(w.shots()).filePath(QStringLiteral("b.png")), Qt::blue);
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), newer, patience);
        QVERIFY(!shelf.copied());
        QCOMPARE(shelf.thumbnail().pixelColor(0, 0), QColor(Qt::blue));
        shelf.dismiss();
        Reports reports(shelf);
        writeImage(older); // closed again: already judged
        QVERIFY2(reports.cameFor(older), "the watch never reported the file");
        QCOMPARE(shelf.latest(), QString());
    }

    void halfWrittenFileWaitsForItsWriter()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        shelf.start();
        QFile file(QDir(w.shots()).filePath(QStringLiteral("slow.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(&file, "PNG"));
        file.flush();
        // A file closed after it is reported later than anything the
        // written bytes could have set off.
        Reports reports(shelf);
        const QString other = QDir(w.home()).filePath(QStringLiteral("notiz.txt"));
        QFile later(other);
        QVERIFY(later.open(QIODevice::WriteOnly) && later.write("x") == 1);
        later.close();
        QVERIFY2(reports.cameFor(other), "the watch never reported the other file");
        QCOMPARE(shelf.latest(), QString());
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), file.fileName(), patience);
    }

    void theCardSaysWhatBecameOfTheCopy_data()
    {
        QTest::addColumn<ScreenshotShelf::Copy>("copy");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("title");
        using Copy = ScreenshotShelf::Copy;
        QTest::newRow("another tool's picture") << Copy::none << false << QStringLiteral("Neues Bildschirmfoto");
        QTest::newRow("read back") << Copy::copied << true << QStringLiteral("Bildschirmfoto gesichert und kopiert");
        QTest::newRow("handed over, not confirmed")
            << Copy::unconfirmed << true << QStringLiteral("Bildschirmfoto gesichert, vielleicht nicht kopiert");
        QTest::newRow("refused") << Copy::failed << false << QStringLiteral("Bildschirmfoto gesichert, aber nicht kopiert");
    }

    void theCardSaysWhatBecameOfTheCopy()
    {
        QFETCH(ScreenshotShelf::Copy, copy);
        QFETCH(bool, copied);
        QFETCH(QString, title);
        World w;
        ScreenshotShelf shelf(w.environment());
        const QString path = QDir(w.home()).filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.10.png"));
        QSignalSpy changed(&shelf, &ScreenshotShelf::copiedChanged);
        shelf.show(writeImage(path), copy);
        QCOMPARE(shelf.copyState(), copy);
        QCOMPARE(shelf.copied(), copied);
        QCOMPARE(ScreenshotCard::titleFor(shelf.copyState()), title);
        QCOMPARE(changed.size(), copy == ScreenshotShelf::Copy::none ? 0 : 1);
        // The card's own label says the same.
        ScreenshotCard card(shelf);
        QVERIFY(card.findChildren<QLabel*>().size() > 0);
        bool shown = false;
        for (const QLabel* label : card.findChildren<QLabel*>())
            shown = shown || label->text() == title;
        QVERIFY(shown);
        shelf.dismiss();
        QCOMPARE(shelf.copyState(), ScreenshotShelf::Copy::none);
    }

    void ownCaptureIsNotShownAgainByTheWatch()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        shelf.start();
        const QString path = QDir(w.home()).filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09.png"));
        Reports reports(shelf);
        shelf.show(writeImage(path), true);
        QVERIFY(shelf.copied());
        QVERIFY2(reports.cameFor(path), "the watch never reported the file");
        QVERIFY(shelf.copied());
        QCOMPARE(w.opened, 1);
    }

    void cardKeepsAShrunkPictureAndCopiesTheWhole()
    {
        // A 4K screenshot: only the card's picture stays in memory while the
        // card shows, the copy reads the whole one again.
        World w;
        ScreenshotShelf shelf(w.environment());
        QImage big(3840, 2160, QImage::Format_RGB32);
        big.fill(Qt::blue);
        const QString path = w.dir.filePath(QStringLiteral("gross.png"));
        QVERIFY(big.save(path, "PNG"));
        shelf.show(path, false);
        QCOMPARE(shelf.thumbnail().size(), QSize(320, 180));
        QCOMPARE(shelf.thumbnail().pixelColor(160, 90), QColor(Qt::blue));
        shelf.copy();
        QCOMPARE(w.copied.size(), 1);
        QCOMPARE(w.copied.constFirst().size(), big.size());
    }

    void actions()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        const QString path = writeImage(w.dir.filePath(QStringLiteral("a.png")));

        shelf.show(path, false);
        shelf.copy();
        QCOMPARE(w.copied.size(), 1);
        QCOMPARE(w.toasts.constLast().text, QStringLiteral("Bildschirmfoto kopiert"));
        QCOMPARE(shelf.latest(), QString());
        QCOMPARE(w.released, 1);

        // Refused by the desktop: no «kopiert», and the card stays.
        w.clipboardTakes = false;
        shelf.show(path, false);
        shelf.copy();
        QCOMPARE(w.copied.size(), 1);
        QVERIFY(w.toasts.constLast().warm);
        QVERIFY2(w.toasts.constLast().text.startsWith(QStringLiteral("Nicht kopiert")), qPrintable(w.toasts.constLast().text));
        QCOMPARE(shelf.latest(), path);
        w.clipboardTakes = true;

        shelf.show(path, false);
        shelf.reveal();
        QCOMPARE(w.revealed, QStringList{path});
        QCOMPARE(shelf.latest(), QString());
        // Without a file manager the card stays and the notice says where
        // the picture lies.
        w.fileManager = false;
        shelf.show(path, false);
        shelf.reveal();
        QCOMPARE(shelf.latest(), path);
        QCOMPARE(w.toasts.constLast().text,
                 QStringLiteral("Kein Dateimanager gefunden. Das Bild liegt in %1.").arg(Paths::shown(w.dir.path())));
        QVERIFY(w.toasts.constLast().warm);
        w.fileManager = true;

        // Deleted meanwhile: copying does nothing, the card stays.
        shelf.show(path, false);
        QVERIFY(QFile::remove(path));
        shelf.copy();
        QCOMPARE(w.copied.size(), 1);
        QCOMPARE(shelf.latest(), path);
        w.trashWorks = false;
        shelf.trash();
        QCOMPARE(w.toasts.constLast().text, QStringLiteral("Konnte nicht löschen"));
        QVERIFY(w.toasts.constLast().warm);
        QCOMPARE(shelf.latest(), QString());

        w.trashWorks = true;
        shelf.show(writeImage(path), false);
        shelf.trash();
        QCOMPARE(w.toasts.constLast().text, QStringLiteral("In den Papierkorb gelegt"));
        QVERIFY(!QFile::exists(path));
    }

    void cardHidesOnceThePointerLeaves()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        shelf.show(writeImage(w.dir.filePath(QStringLiteral("a.png"))), true);
        // A timer started now, three hide intervals long, fires after the
        // card's own look has come round more than once.
        {
            QTimer later;
            later.setSingleShot(true);
            QSignalSpy fired(&later, &QTimer::timeout);
            later.start(3 * w.hideMilliseconds());
            QVERIFY(fired.wait(patience));
        }
        QVERIFY(!shelf.latest().isEmpty());
        w.pointerRests = false;
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), QString(), patience);
        QVERIFY(!shelf.copied());
        QVERIFY(shelf.thumbnail().isNull());

        // Closed by other means: the next look dismisses.
        shelf.show(writeImage(w.dir.filePath(QStringLiteral("b.png"))), true);
        w.pointerRests = true;
        w.islandIsOpen = false;
        QTRY_COMPARE_WITH_TIMEOUT(shelf.latest(), QString(), patience);
    }

    void stopRemovesTheCardAndRestartIgnoresTheGap()
    {
        World w;
        ScreenshotShelf shelf(w.environment());
        shelf.start();
        shelf.show(writeImage(w.dir.filePath(QStringLiteral("a.png"))), true);
        shelf.stop();
        QCOMPARE(shelf.latest(), QString());
        writeImage(QDir(w.shots()).filePath(QStringLiteral("between.png")));
        w.clock = QDateTime::currentDateTimeUtc().addSecs(5);
        shelf.start();
        // A file after the restart is reported; the one between was not.
        Reports reports(shelf);
        const QString after = writeImage(QDir(w.shots()).filePath(QStringLiteral("after.png")));
        QVERIFY2(reports.cameFor(after), "the watch never reported the file");
        QCOMPARE(shelf.latest(), QString());
    }
};

QTEST_MAIN(TstScreenshotShelf)
#include "tst_screenshot_shelf.moc"
