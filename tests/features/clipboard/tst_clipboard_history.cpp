#include "clipboard_fixture.h"
#include "full_disk.h"

#include "core/json_file.h"
#include "kit/clipboard_formats.h"
#include "support/patience.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

namespace {

QByteArray picture(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

/// A PNG picture on the clipboard.
ClipboardOffer pngOffer(int w, int h)
{
    ClipboardOffer image;
    image.kind = ClipboardOffer::Kind::image;
    image.image = picture(w, h, "PNG");
    image.imageFormat = QStringLiteral("image/png");
    return image;
}

QByteArray record(const QString& text)
{
    return QJsonDocument(ClipItem(ClipItem::Kind::text, text, QDateTime::currentDateTimeUtc().addSecs(-60), true).toJson().toObject())
        .toJson(QJsonDocument::Compact);
}

/// A cache folder of the test's own, where the pictures' folders go.
struct OwnCache {
    QTemporaryDir dir;
    QByteArray before = qgetenv("XDG_CACHE_HOME");
    OwnCache() { qputenv("XDG_CACHE_HOME", dir.path().toUtf8()); }
    ~OwnCache() { qputenv("XDG_CACHE_HOME", before); }
};

/// Holds the history's picture worker up until release() (or its end).
struct HeldWorker {
    QThreadPool& pool;
    QSemaphore held;
    explicit HeldWorker(QThreadPool& worker) : pool(worker)
    {
        pool.start([this] { held.acquire(); });
    }
    ~HeldWorker()
    {
        held.release();
        pool.waitForDone();
    }
    void release() { held.release(); }
};

QStringList asides(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("pinned-clips.json.unreadable-*")}, QDir::Files);
}

} // namespace

class TstClipboardHistory final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsEachKindAndSkipsMarked()
    {
        ClipboardFixture f(QStringLiteral("kinds"));
        f.history->start();
        QVERIFY(f.watch->running);
        f.offerText(QStringLiteral("Hallo"));
        ClipboardOffer files;
        files.kind = ClipboardOffer::Kind::files;
        files.paths = {QStringLiteral("/tmp/a "), QStringLiteral("/tmp/b")};
        f.watch->offer(files);
        ClipboardOffer marked;
        marked.kind = ClipboardOffer::Kind::marked;
        f.now = f.now.addSecs(5);
        f.watch->offer(marked);
        // A marked offer records nothing but starts the idle time anew.
        QCOMPARE(f.history->changedAt(), f.now);
        ClipboardOffer image;
        image.kind = ClipboardOffer::Kind::image;
        image.image = picture(800, 600, "BMP");
        image.imageFormat = QStringLiteral("image/bmp");
        f.watch->offer(image);
        const QList<ClipItem>& items = f.history->list().items;
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).text, QStringLiteral("Bild 800 × 600"));
        QCOMPARE(items.at(1).paths, files.paths);
        QCOMPARE(items.at(2).text, QStringLiteral("Hallo"));
        // The picture becomes PNG with a thumbnail in the background.
        const QUuid id = items.at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(!f.history->images().value(id).thumbnail.isNull(), patience);
        QCOMPARE(f.history->images().value(id).format, QStringLiteral("image/png"));
        QVERIFY(f.history->imageBytes(id)->startsWith("\x89PNG"));
        QVERIFY(f.history->images().value(id).thumbnail.width() <= 112);
        // An offer that is no picture at all is not recorded.
        image.image = "nicht ein Bild";
        f.watch->offer(image);
        QCOMPARE(f.history->list().items.size(), 3);
        // Stopping forgets everything and hears nothing more.
        f.history->stop();
        QVERIFY(f.history->list().items.isEmpty());
        QVERIFY(f.history->images().isEmpty());
        f.offerText(QStringLiteral("danach"));
        QVERIFY(f.history->list().items.isEmpty());
    }

    void picturesWaitInAPrivateFolder()
    {
        const OwnCache cache;
        // What a run that crashed left behind: its lock is held by nobody.
        const QString root = ClipImageFolder::root();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/crashed")));
        QFile lock(root + QStringLiteral("/crashed/.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();

        ClipboardFixture f(QStringLiteral("folder"));
        f.history->start();
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/crashed")));
        ClipboardOffer image;
        image.kind = ClipboardOffer::Kind::image;
        image.image = picture(640, 480, "PNG");
        image.imageFormat = QStringLiteral("image/png");
        f.watch->offer(image);
        image.image = picture(320, 200, "PNG");
        f.watch->offer(image);
        const QList<ClipItem> items = f.history->list().items;
        QCOMPARE(items.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(items.at(0).id).written(), patience);
        const QString first = f.history->images().value(items.at(1).id).file;
        const QString second = f.history->images().value(items.at(0).id).file;
        // Each picture's bytes in a file of a folder only its owner may enter.
        const QFileInfo folder(QFileInfo(first).path());
        QCOMPARE(folder.path(), root);
        QCOMPARE(folder.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::Permissions());
        QTRY_VERIFY_WITH_TIMEOUT(!f.history->images().value(items.at(1).id).thumbnail.isNull(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!f.history->images().value(items.at(0).id).thumbnail.isNull(), patience);
        // Putting a picture back gives exactly the bytes that were copied.
        QCOMPARE(f.history->copy(items.at(1)), ClipboardHistory::CopyResult::copied);
        QCOMPARE(f.watch->written->data(QStringLiteral("image/png")), picture(640, 480, "PNG"));

        // A second history keeps its own folder, which the first one's
        // start leaves alone.
        ClipboardFixture other(QStringLiteral("folder-other"));
        other.history->start();
        other.watch->offer(image);
        QTRY_VERIFY_WITH_TIMEOUT(other.history->images().value(other.history->list().items.first().id).written(), patience);
        const QString theirs = other.history->images().value(other.history->list().items.first().id).file;
        f.history->stop();
        f.history->start();
        QVERIFY(QFileInfo::exists(theirs));

        // Removing an entry removes its file; stopping the whole folder, and
        // a picture that is gone is said so.
        other.watch->offer(image);
        const ClipItem gone = other.history->list().items.first();
        QTRY_VERIFY_WITH_TIMEOUT(other.history->images().value(gone.id).written(), patience);
        const QString goneFile = other.history->images().value(gone.id).file;
        other.history->remove(gone);
        QVERIFY(!QFileInfo::exists(goneFile));
        QVERIFY(!QFileInfo::exists(first) && !QFileInfo::exists(second) && !QFileInfo::exists(folder.filePath()));
        QFile::remove(theirs);
        QCOMPARE(other.history->copy(other.history->list().items.first()), ClipboardHistory::CopyResult::nothing);
        QCOMPARE(other.toasts.last().text, QStringLiteral("Das Bild ist nicht mehr da."));
        other.history->stop();
        QVERIFY(!QFileInfo::exists(QFileInfo(theirs).path()));
    }

    void aFolderTakenAwayIsMadeAnew()
    {
        const OwnCache cache;
        ClipboardFixture f(QStringLiteral("gone"));
        f.history->start();
        f.watch->offer(pngOffer(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(f.history->list().items.first().id).written(), patience);
        const QString first = f.history->images().value(f.history->list().items.first().id).file;
        const QString folder = QFileInfo(first).path();
        // Moved to the Trash (a cleaner) while the history runs.
        QTemporaryDir trash;
        const QString moved = trash.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().rename(folder, moved));

        f.watch->offer(pngOffer(320, 200));
        QCOMPARE(f.history->list().items.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(f.history->list().items.first().id).written(), patience);
        const QString second = f.history->images().value(f.history->list().items.first().id).file;
        const QFileInfo made(QFileInfo(second).path());
        QVERIFY(made.filePath() != folder);
        QCOMPARE(made.path(), ClipImageFolder::root());
        QCOMPARE(made.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), QFileDevice::Permissions());
        QVERIFY(QFileInfo::exists(made.filePath() + QStringLiteral("/.lock")));
        QCOMPARE(f.history->copy(f.history->list().items.first()), ClipboardHistory::CopyResult::copied);
        QCOMPARE(f.watch->written->data(QStringLiteral("image/png")), picture(320, 200, "PNG"));
        // What was moved is left where it went; the new folder goes with the history.
        QVERIFY(QFileInfo::exists(moved + QLatin1Char('/') + QFileInfo(first).fileName()));
        QVERIFY(!QFileInfo::exists(folder));
        f.history->stop();
        QVERIFY(!QFileInfo::exists(made.filePath()));
    }

    void aFullDiskKeepsNoCutPicture()
    {
        QUELLIX_RUN_ON_FULL_DISK(256);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(FullDisk::folder() + QStringLiteral("/cache")));
        ClipboardFixture f(QStringLiteral("full"));
        f.history->start();
        f.watch->offer(pngOffer(640, 480));
        QCOMPARE(f.history->list().items.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(f.history->list().items.first().id).written(), patience);
        const QString folder = QFileInfo(f.history->images().value(f.history->list().items.first().id).file).path();
        QVERIFY(FullDisk::fill(FullDisk::folder()));
        // A picture that does not fit is listed while it is written, then
        // goes, the user reads why, and nothing of it stays.
        f.watch->offer(pngOffer(320, 200));
        QCOMPARE(f.history->list().items.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(f.history->list().items.size(), 1, patience);
        QCOMPARE(f.history->images().size(), 1);
        QCOMPARE(f.toasts.size(), 1);
        QCOMPARE(f.toasts.last().text, QStringLiteral("Kopiertes Bild konnte nicht gespeichert werden: kein Platz auf dem Datenträger"));
        QVERIFY(f.toasts.last().warm);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // the lock and the first picture
        QCOMPARE(f.history->copy(f.history->list().items.first()), ClipboardHistory::CopyResult::copied);
        QCOMPARE(f.watch->written->data(QStringLiteral("image/png")), picture(640, 480, "PNG"));
    }

    void picturesAreWrittenOffTheGuiThread()
    {
        const OwnCache cache;
        ClipboardFixture f(QStringLiteral("worker"));
        f.history->start();
        // The worker is held up: no picture can be written meanwhile.
        HeldWorker held(f.history->imageWorker());

        ClipboardOffer bmp;
        bmp.kind = ClipboardOffer::Kind::image;
        bmp.image = picture(800, 600, "BMP");
        bmp.imageFormat = QStringLiteral("image/bmp");
        f.watch->offer(bmp);
        f.watch->offer(pngOffer(320, 200));
        // Both are listed at once, in the order copied, and can be put back
        // from memory with the bytes that were copied.
        const QList<ClipItem> items = f.history->list().items;
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).text, QStringLiteral("Bild 320 × 200"));
        QCOMPARE(items.at(1).text, QStringLiteral("Bild 800 × 600"));
        QVERIFY(!f.history->images().value(items.at(1).id).written());
        QCOMPARE(f.history->copy(items.at(1)), ClipboardHistory::CopyResult::copied);
        QCOMPARE(f.watch->written->data(QStringLiteral("image/bmp")), bmp.image);
        // The GUI thread goes on answering while the worker waits.
        bool answered = false;
        QTimer::singleShot(0, f.history.get(), [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, patience);
        f.offerText(QStringLiteral("danach"));
        QCOMPARE(f.history->list().items.size(), 3);
        QVERIFY(QDir(ClipImageFolder::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1);
        const QString folder = ClipImageFolder::root() + QLatin1Char('/')
            + QDir(ClipImageFolder::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);

        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(items.at(1).id).written(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(items.at(0).id).written(), patience);
        // On disk the pictures are PNG; the memory holds only thumbnails.
        for (const ClipItem& item : items) {
            const ClipImage image = f.history->images().value(item.id);
            QVERIFY(image.pending.isEmpty());
            QVERIFY(!image.thumbnail.isNull());
            QCOMPARE(image.format, QStringLiteral("image/png"));
            QVERIFY(ClipImageFolder::read(image.file)->startsWith("\x89PNG"));
        }
        QCOMPARE(QImage::fromData(*f.history->imageBytes(items.at(1).id)).size(), QSize(800, 600));
        QVERIFY(f.toasts.isEmpty());
    }

    void aDeletedPictureIsNotWrittenBack_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("deleted before its write") << false;
        QTest::newRow("deleted before its write was reported") << true;
    }

    void aDeletedPictureIsNotWrittenBack()
    {
        QFETCH(bool, written);
        const OwnCache cache;
        ClipboardFixture f(QStringLiteral("deleted"));
        f.history->start();
        HeldWorker held(f.history->imageWorker());
        f.watch->offer(pngOffer(640, 480));
        f.watch->offer(pngOffer(320, 200));
        const ClipItem gone = f.history->list().items.at(1);
        const ClipItem kept = f.history->list().items.at(0);
        if (written) {
            // The worker is done, but the main thread has not heard of it.
            held.release();
            f.history->imageWorker().waitForDone();
        }
        f.history->remove(gone);
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(f.history->images().value(kept.id).written(), patience);
        f.history->imageWorker().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.history->list().items.size(), 1);
        QCOMPARE(f.history->list().items.first().id, kept.id);
        QVERIFY(!f.history->images().contains(gone.id));
        const QString folder = QFileInfo(f.history->images().value(kept.id).file).path();
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{kept.id.toString(QUuid::WithoutBraces)});
    }

    void stoppingWaitsForTheWriteInFlight()
    {
        const OwnCache cache;
        ClipboardFixture f(QStringLiteral("quit"));
        f.history->start();
        // Large pictures to convert: the worker is busy with them when the
        // program quits (it stops the history).
        ClipboardOffer bmp;
        bmp.kind = ClipboardOffer::Kind::image;
        bmp.image = picture(2400, 1600, "BMP");
        bmp.imageFormat = QStringLiteral("image/bmp");
        for (int i = 0; i < 4; ++i)
            f.watch->offer(bmp);
        QVERIFY(f.history->imageWorker().activeThreadCount() > 0);
        f.history->stop();
        // Nothing is written after stop(): the worker is idle and no file
        // or folder of the history is left.
        QCOMPARE(f.history->imageWorker().activeThreadCount(), 0);
        QCOMPARE(QDir(ClipImageFolder::root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCoreApplication::processEvents();
        QVERIFY(f.history->images().isEmpty());
        QVERIFY(f.history->list().items.isEmpty());
    }

    void copyBack()
    {
        ClipboardFixture f(QStringLiteral("copy"));
        f.history->start();
        QTemporaryDir files;
        const QString there = files.filePath(QStringLiteral("Bericht Ende "));
        const QString lines = files.filePath(QStringLiteral("zwei\nZeilen"));
        for (const QString& path : {there, lines}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.history->ingest(QStringLiteral("Text"));
        ClipItem text = f.history->list().items.first();
        QCOMPARE(f.history->copy(text), ClipboardHistory::CopyResult::copied);
        QCOMPARE(f.watch->written->text(), QStringLiteral("Text"));

        ClipboardOffer offer;
        offer.kind = ClipboardOffer::Kind::files;
        offer.paths = {there, lines};
        f.watch->offer(offer);
        const ClipItem item = f.history->list().items.first();
        QCOMPARE(f.history->copy(item), ClipboardHistory::CopyResult::copied);
        // Both file formats, with exactly the names that were copied.
        const QByteArray uris = f.watch->written->data(QStringLiteral("text/uri-list"));
        QCOMPARE(ClipboardFormats::pathsFromUriList(uris), std::optional<QStringList>(offer.paths));
        QCOMPARE(ClipboardFormats::pathsFromGnomeFiles(f.watch->written->data(QStringLiteral("x-special/gnome-copied-files"))),
                 std::optional<QStringList>(offer.paths));
        QVERIFY(f.toasts.isEmpty());

        // One file gone: the other is copied, and the user hears of it.
        QFile::remove(lines);
        QCOMPARE(f.history->copy(item), ClipboardHistory::CopyResult::partly);
        QCOMPARE(ClipboardFormats::pathsFromUriList(f.watch->written->data(QStringLiteral("text/uri-list"))),
                 std::optional<QStringList>(QStringList{there}));
        QCOMPARE(f.toasts.size(), 1);
        QVERIFY(f.toasts.last().warm);
        // All gone: the clipboard keeps what it holds.
        QFile::remove(there);
        const int writes = f.watch->writes;
        QCOMPARE(f.history->copy(item), ClipboardHistory::CopyResult::nothing);
        QCOMPARE(f.watch->writes, writes);
        QCOMPARE(f.toasts.last().text, QStringLiteral("Die Dateien gibt es nicht mehr."));
    }

    void clearsAfterIdleTime()
    {
        ClipboardFixture f(QStringLiteral("idle"));
        f.prefs->setClipboardClearAfter(30);
        f.history->start();
        f.offerText(QStringLiteral("geheim"));
        f.now = f.now.addSecs(29);
        f.history->clearIfDue();
        QCOMPARE(f.watch->clears, 0);
        // Putting an entry back does not start the idle time anew.
        f.history->copy(f.history->list().items.first());
        f.now = f.now.addSecs(1);
        f.history->clearIfDue();
        QCOMPARE(f.watch->clears, 1);
        QCOMPARE(f.history->list().items.size(), 1);
        // An empty clipboard is not cleared again.
        f.now = f.now.addSecs(60);
        f.history->clearIfDue();
        QCOMPARE(f.watch->clears, 1);
        // Never: nothing is cleared.
        f.prefs->setClipboardClearAfter(0);
        f.offerText(QStringLiteral("neu"));
        f.now = f.now.addSecs(3600);
        f.history->clearIfDue();
        QCOMPARE(f.watch->clears, 1);
    }

    void clearsBeforeSleep()
    {
        ClipboardFixture f(QStringLiteral("sleep"));
        f.history->start();
        QVERIFY(!f.sleep->locked);
        f.sleep->sleep();
        QCOMPARE(f.watch->clears, 0);
        f.prefs->setClipboardClearOnSleep(true);
        QVERIFY(f.sleep->locked);
        f.offerText(QStringLiteral("IBAN"));
        f.sleep->sleep();
        QCOMPARE(f.watch->clears, 1);
        // The lock is let go once the clipboard is empty, and taken again on waking.
        QVERIFY(!f.sleep->locked);
        f.sleep->wake();
        QVERIFY(f.sleep->locked);
        f.history->stop();
        QVERIFY(!f.sleep->delaying());
    }

    void pinnedTextsSurviveARestart()
    {
        ClipboardFixture f(QStringLiteral("pins"));
        f.history->start();
        f.history->ingest(QStringLiteral("Meine IBAN"));
        f.history->ingest(QStringLiteral("Kurzer Text"));
        f.history->togglePin(f.history->list().items.at(1));
        QCOMPARE(f.history->list().visible(QString()).first().text, QStringLiteral("Meine IBAN"));
        QCOMPARE(QFile(f.file()).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        f.make();
        f.history->start();
        QCOMPARE(f.history->list().items.size(), 1);
        QCOMPARE(f.history->list().items.first().text, QStringLiteral("Meine IBAN"));
        // Removing an unpinned entry rewrites the file unchanged; an image cannot be pinned.
        f.history->ingest(QStringLiteral("weg"));
        f.history->remove(f.history->list().items.first());
        QCOMPARE(JSONFile<QList<ClipItem>>(f.file()).load()->size(), 1);
        QVERIFY(f.toasts.isEmpty());
    }

    void damagedFileIsSetAsideFirst_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("one bad record") << "[" + record("Alt eins") + R"(,{"id":"x","kind":"text"},)" + record("Alt zwei") + "]"
                                        << QStringList{"Alt eins", "Alt zwei"};
        QTest::newRow("not JSON") << QByteArray("[{\"id\": ") << QStringList{};
    }

    void damagedFileIsSetAsideFirst()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, kept);
        ClipboardFixture f(QStringLiteral("damaged"));
        {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        f.history->start();
        QStringList texts;
        for (const ClipItem& item : f.history->list().items)
            texts << item.text;
        QCOMPARE(texts, kept);
        // The damaged file lies beside, untouched, and the user is told.
        const QStringList aside = asides(f.dir.path());
        QCOMPARE(aside.size(), 1);
        QFile old(f.dir.filePath(aside.first()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), content);
        QCOMPARE(f.toasts.size(), 1);
        QVERIFY(f.toasts.first().text.contains(QStringLiteral("«pinned-clips.json» war beschädigt")));
        QVERIFY(f.toasts.first().text.contains(aside.first()));
        // A later pin keeps every text that could be read.
        f.history->ingest(QStringLiteral("Neu"));
        f.history->togglePin(f.history->list().items.first());
        const auto saved = JSONFile<QList<ClipItem>>(f.file()).load();
        QVERIFY(saved);
        QCOMPARE(saved->size(), kept.size() + 1);
    }
};

QTEST_MAIN(TstClipboardHistory)
#include "tst_clipboard_history.moc"
