#include "core/memory_return.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// A full-HD picture's bytes, as a picture's owner makes them.
constexpr size_t pictureBytes = size_t(1920) * 1080 * 4;

long faultsOfThisThread()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/// Page faults for one picture made, filled and dropped once the one before
/// it has been dropped.
long faultsForPictureAgain()
{
    for (int i = 0; i < 2; ++i) {
        void* warm = std::malloc(pictureBytes);
        std::memset(warm, i, pictureBytes);
        std::free(warm);
    }
    const long before = faultsOfThisThread();
    void* picture = std::malloc(pictureBytes);
    std::memset(picture, 7, pictureBytes);
    std::free(picture);
    return faultsOfThisThread() - before;
}

/// Pages of the bytes from `at` that are resident now (freed ones too: the
/// heap keeps them mapped).
size_t residentPages(uintptr_t at, size_t bytes)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (at + page - 1) / page * page;
    const uintptr_t to = (at + bytes) / page * page;
    std::vector<unsigned char> pages((to - from) / page);
    if (::mincore(reinterpret_cast<void*>(from), to - from, pages.data()) != 0)
        return pages.size();
    size_t resident = 0;
    for (unsigned char p : pages)
        resident += p & 1;
    return resident;
}

} // namespace

class TestMemoryReturn final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { MemoryReturn::setUp(); }

    // Mapped on its own, a picture faults in each of its two thousand pages
    // every time it is made again.
    void aPictureMadeAgainReusesTheHeap_data()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("main thread") << false;
        QTest::newRow("thread of its own") << true;
    }
    void aPictureMadeAgainReusesTheHeap()
    {
        QFETCH(bool, ownThread);
        long faults = 0;
        if (ownThread)
            std::thread([&faults] { faults = faultsForPictureAgain(); }).join();
        else
            faults = faultsForPictureAgain();
        QVERIFY2(faults < 64, qPrintable(QStringLiteral("%1 page faults").arg(faults)));
    }

    // During a heavy job a thread arena gives back what the job frees.
    void aHeavyJobGivesItsPicturesBack()
    {
        long faults = 0;
        std::thread([&faults] {
            const MemoryReturn::HeavyJob job;
            faults = faultsForPictureAgain();
        }).join();
        QVERIFY2(faults > long(pictureBytes / 4096 / 2), qPrintable(QStringLiteral("%1 page faults").arg(faults)));
    }

    // A decoded picture below the size mapped on its own, with its thumbnail
    // made after it: the heap cannot shrink past the thumbnail, so without
    // the job's end giving it back the picture stayed resident for good.
    void aPictureJobGivesItsPictureBack_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("ownThread");
        for (const bool own : {false, true}) {
            const char* where = own ? ", thread of its own" : ", main thread";
            QTest::newRow(qPrintable(QStringLiteral("1920x1080") + QLatin1String(where))) << 1920 << 1080 << own;
            QTest::newRow(qPrintable(QStringLiteral("3840x2160") + QLatin1String(where))) << 3840 << 2160 << own;
        }
    }
    void aPictureJobGivesItsPictureBack()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, ownThread);
        const size_t bytes = size_t(width) * size_t(height) * 4;
        size_t resident = 0;
        const auto job = [&] {
            void* thumbnail = nullptr;
            uintptr_t at = 0;
            {
                const MemoryReturn::PictureJob back;
                void* picture = std::malloc(bytes);
                QVERIFY(picture);
                std::memset(picture, 7, bytes);
                thumbnail = std::malloc(112 * 80 * 4);
                std::memset(thumbnail, 1, 112 * 80 * 4);
                at = reinterpret_cast<uintptr_t>(picture);
                std::free(picture);
            }
            resident = residentPages(at, bytes);
            std::free(thumbnail);
        };
        if (ownThread)
            std::thread(job).join();
        else
            job();
        QVERIFY2(resident < 64, qPrintable(QStringLiteral("%1 of %2 pages still resident").arg(resident).arg(bytes / 4096)));
    }
};

QTEST_GUILESS_MAIN(TestMemoryReturn)
#include "tst_memory_return.moc"
