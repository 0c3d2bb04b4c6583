#include "core/memory_return.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <thread>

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
};

QTEST_GUILESS_MAIN(TestMemoryReturn)
#include "tst_memory_return.moc"
