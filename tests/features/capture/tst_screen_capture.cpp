#include "features/capture/screen_capture.h"
#include "platform/fake/screenshot_tool_fake.h"
#include "platform/fake/window_system_fake.h"
#include "queued_before.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QTimeZone>

namespace {

using Outcome = ScreenCapture::Outcome;
using Result = ScreenCapture::Result;

/// A capture whose desktop is a fake tool and whose interactive choice is
/// answered by the test.
struct World final : ScreenCapture::Environment {
    QTemporaryDir dir;
    FakeScreenshotTool screen;
    /// Another tool in place of the screen's.
    ScreenshotTool* otherTool = nullptr;
    QDateTime clock{QDate(2025, 3, 7), QTime(14, 5, 9), QTimeZone::systemTimeZone()};
    bool islandIsOpen = false;
    bool islandModule = true;
    int closed = 0;
    QList<std::pair<QString, bool>> shelved;
    QList<QImage> clipboard;
    bool clipboardTakes = true; // false: the desktop refuses the write
    QList<Toast> toasts;
    /// The pending choice, answered with answer().
    std::function<void(std::optional<CapturePlan::Choice>)> pending;
    /// What the desktop gives of a window's own pixels; whether it keeps them.
    QImage ownPicture;
    bool keeps = true;
    FakeWindowSystem desktop;
    CaptureMode chooseMode = CaptureMode::screen;
    int aborted = 0;

    World()
    {
        screen.picture = QImage(200, 100, QImage::Format_RGB32);
        screen.picture.fill(QColor(20, 40, 60));
        QImage& p = screen.picture;
        for (int y = 10; y < 30; ++y)
            for (int x = 50; x < 90; ++x)
                p.setPixelColor(x, y, QColor(250, 120, 0));
    }

    ScreenCapture::Environment& environment() { return *this; }
    ScreenshotTool& tool() override { return otherTool ? *otherTool : screen; }
    ScreenCapture::Abort choose(CaptureMode mode, const ScreenshotTool::Frozen&,
                                std::function<void(std::optional<CapturePlan::Choice>)> chosen) override
    {
        chooseMode = mode;
        pending = std::move(chosen);
        return ScreenCapture::Abort([this] { ++aborted; });
    }
    WindowSystem::PictureLease keepWindowPictures() override
    {
        desktop.picturesAllowed = keeps;
        return desktop.keepPictures();
    }
    QImage windowPicture(quint32 window) override
    {
        return window == 5 && desktop.keepingPictures() ? ownPicture : QImage();
    }
    QString folder() const override { return dir.filePath(QStringLiteral("Downloads")); }
    QDateTime now() const override { return clock; }
    bool islandOpen() const override { return islandIsOpen; }
    void closeIsland() override
    {
        ++closed;
        islandIsOpen = false;
    }
    bool islandModuleOn() const override { return islandModule; }
    void shelve(const QString& path, bool copied) override { shelved.append({path, copied}); }
    void copyImage(const QImage& image, const QByteArray&, std::function<void(bool)> done) override
    {
        if (clipboardTakes)
            clipboard.append(image);
        done(clipboardTakes);
    }
    void toast(const Toast& t, double) override { toasts.append(t); }
    int islandDelayMilliseconds() const override { return 40; }
    int chooseLimitMilliseconds() const override { return 200; }
};

/// Starts a capture and waits for its outcome.
std::optional<Outcome> run(ScreenCapture& capture, CaptureMode mode, const std::function<void()>& meanwhile = {})
{
    std::optional<Outcome> got;
    capture.capture(mode, [&got](Outcome o) { got = o; });
    if (meanwhile)
        meanwhile();
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&got] { return got.has_value(); }, patience);
    return got;
}

/// Returns once every save begun so far has ended and told the capture:
/// a late answer that was wrongly taken would have been shelved by then.
bool savesEnded()
{
    QThreadPool::globalInstance()->waitForDone();
    return queuedBeforeRan();
}

} // namespace

class TstScreenCapture final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screenIsSavedCopiedAndShelved()
    {
        World w;
        w.screen.display = 2;
        ScreenCapture capture(w.environment());
        const auto outcome = run(capture, CaptureMode::screen);
        const QString expected = QDir(w.folder()).filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09.png"));
        QCOMPARE(*outcome, (Outcome{Result::saved, expected, {}, true}));
        QCOMPARE(QImage(expected).convertToFormat(QImage::Format_RGB32), w.screen.picture);
        QCOMPARE(w.screen.requests.constLast(), (CapturePlan::ScreenshotRequest{CaptureMode::screen, 2}));
        QCOMPARE(w.clipboard.size(), 1);
        QCOMPARE(w.shelved, (QList<std::pair<QString, bool>>{{expected, true}}));
        QVERIFY(w.toasts.isEmpty());
        QVERIFY(!capture.running());

        // The same second again: the next free name; without the island no card.
        w.islandModule = false;
        const auto second = run(capture, CaptureMode::screen);
        QVERIFY(second->path.endsWith(QStringLiteral("14.05.09 2.png")));
        QCOMPARE(w.shelved.size(), 1);
        QCOMPARE(w.clipboard.size(), 2);
    }

    void aRefusedClipboardIsSaidNotCopied()
    {
        // The desktop keeps the clipboard from us: the picture is saved and
        // shelved as not copied, and the user reads why.
        World w;
        w.clipboardTakes = false;
        ScreenCapture capture(w.environment());
        const auto outcome = run(capture, CaptureMode::screen);
        const QString expected = QDir(w.folder()).filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09.png"));
        QCOMPARE(*outcome, (Outcome{Result::saved, expected, {}, false}));
        QVERIFY(QFile::exists(expected));
        QCOMPARE(w.shelved, (QList<std::pair<QString, bool>>{{expected, false}}));
        QCOMPARE(w.toasts.size(), 1);
        QVERIFY(w.toasts.constFirst().warm);
        QVERIFY2(w.toasts.constFirst().text.contains(QStringLiteral("nicht kopiert")), qPrintable(w.toasts.constFirst().text));
    }

    void areaIsTheChosenRectangle()
    {
        World w;
        ScreenCapture capture(w.environment());
        const auto outcome = run(capture, CaptureMode::area, [&] {
            QCOMPARE(w.chooseMode, CaptureMode::area);
            QVERIFY(w.pending);
            w.pending(CapturePlan::Choice{QRect(50, 10, 40, 20), 0});
        });
        QCOMPARE(outcome->result, Result::saved);
        const QImage saved = QImage(outcome->path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.size(), QSize(40, 20));
        QCOMPARE(saved.pixelColor(0, 0), QColor(250, 120, 0));
        QCOMPARE(saved.pixelColor(39, 19), QColor(250, 120, 0));
        QCOMPARE(w.clipboard.constLast(), saved);
    }

    void takenAreaIsHandedOverAndWrittenNowhere()
    {
        World w;
        ScreenCapture capture(w.environment());
        std::optional<Outcome> outcome;
        capture.take(CaptureMode::area, [&outcome](Outcome o) { outcome = o; });
        QVERIFY(w.pending);
        w.pending(CapturePlan::Choice{QRect(50, 10, 40, 20), 0});
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), patience);
        QCOMPARE(outcome->result, Result::taken);
        QVERIFY(outcome->path.isEmpty());
        QCOMPARE(outcome->image.convertToFormat(QImage::Format_RGB32), w.screen.picture.copy(50, 10, 40, 20));
        QVERIFY(!QFileInfo::exists(w.folder()) || QDir(w.folder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(w.clipboard.isEmpty());
        QVERIFY(w.shelved.isEmpty());
        QVERIFY(!capture.running());

        // The next capture keeps its file again.
        const auto kept = run(capture, CaptureMode::screen);
        QCOMPARE(kept->result, Result::saved);
        QVERIFY(QFileInfo::exists(kept->path));
    }

    // A chosen window comes as its own pixels, whatever covered it on
    // screen; where the desktop keeps none, the screen's rectangle and a
    // notice that says so.
    void windowIsItsOwnPicture_data()
    {
        QTest::addColumn<bool>("keeps");
        QTest::newRow("desktop keeps window pictures") << true;
        QTest::newRow("no XComposite") << false;
    }
    void windowIsItsOwnPicture()
    {
        QFETCH(bool, keeps);
        World w;
        w.keeps = keeps;
        w.ownPicture = QImage(40, 20, QImage::Format_RGB32);
        w.ownPicture.fill(QColor(0, 200, 90));
        ScreenCapture capture(w.environment());
        const auto outcome = run(capture, CaptureMode::window, [&] { w.pending(CapturePlan::Choice{QRect(40, 5, 40, 20), 5}); });
        QCOMPARE(outcome->result, Result::saved);
        const QImage saved = QImage(outcome->path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved, keeps ? w.ownPicture : w.screen.picture.copy(40, 5, 40, 20));
        QCOMPARE(w.toasts.size(), keeps ? 0 : 1);
        if (!keeps)
            QVERIFY(w.toasts.constFirst().text.contains(QStringLiteral("XComposite")));
        // The desktop kept window pictures for this capture only.
        QCOMPARE(w.desktop.redirects, (keeps ? QList<bool>{true, false} : QList<bool>{}));
    }

    void cancelledChoiceLeavesNoTrace_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::newRow("window") << CaptureMode::window;
        QTest::newRow("area") << CaptureMode::area;
    }
    void cancelledChoiceLeavesNoTrace()
    {
        QFETCH(CaptureMode, mode);
        World w;
        w.screen.display = 2;
        ScreenCapture capture(w.environment());
        const auto outcome = run(capture, mode, [&] { w.pending(std::nullopt); });
        QCOMPARE(*outcome, (Outcome{Result::cancelled, {}}));
        QVERIFY(!w.screen.requests.constLast().display);
        QVERIFY(w.toasts.isEmpty() && w.shelved.isEmpty() && w.clipboard.isEmpty());
        QVERIFY(!QDir(w.folder()).exists() || QDir(w.folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QCOMPARE(w.desktop.redirects, (QList<bool>{true, false}));
    }

    void secondCaptureIsCancelledAtOnce()
    {
        World w;
        ScreenCapture capture(w.environment());
        QSignalSpy running(&capture, &ScreenCapture::runningChanged);
        std::optional<Outcome> first;
        capture.capture(CaptureMode::area, [&](Outcome o) { first = o; });
        std::optional<Outcome> second;
        capture.capture(CaptureMode::screen, [&](Outcome o) { second = o; });
        QCOMPARE(second, std::optional(Outcome{Result::cancelled, {}}));
        QCOMPARE(w.screen.requests.size(), 1);
        QVERIFY(!first);
        w.pending(CapturePlan::Choice{QRect(0, 0, 10, 10), 0});
        QTRY_VERIFY_WITH_TIMEOUT(first.has_value(), patience);
        QCOMPARE(first->result, Result::saved);
        QCOMPARE(running.size(), 2);
    }

    void failuresAreToldInGerman()
    {
        World w;
        w.screen.picture = QImage();
        ScreenCapture capture(w.environment());
        QCOMPARE(run(capture, CaptureMode::screen)->result, Result::failed);
        // It says why.
        QCOMPARE(w.toasts.constLast().text, QStringLiteral("Bildschirmfoto fehlgeschlagen: Der Bildschirm liess sich nicht lesen."));
        QVERIFY(w.toasts.constLast().warm);

        // A choice left open past the limit is ended and fails.
        World late;
        ScreenCapture waiting(late.environment());
        QCOMPARE(run(waiting, CaptureMode::window)->result, Result::failed);
        QCOMPARE(late.aborted, 1);
        late.pending(CapturePlan::Choice{QRect(0, 0, 10, 10), 0}); // a late answer is dropped
        QVERIFY(savesEnded());
        QVERIFY(late.shelved.isEmpty());
    }

    void desktopThatAsksFirstAnswersLater()
    {
        World w;
        w.screen.later = true;
        ScreenCapture capture(w.environment());
        using Answer = ScreenshotTool::Answer;
        // The desktop's own dialog chose the area: no overlay of ours.
        const auto saved = run(capture, CaptureMode::area, [&] {
            QVERIFY(capture.running());
            std::exchange(w.screen.waiting, {})(Answer{Answer::Status::taken, {w.screen.picture, w.screen.picture.rect()}, true});
        });
        QCOMPARE(saved->result, Result::saved);
        QVERIFY(!w.pending);
        QCOMPARE(QImage(saved->path).convertToFormat(QImage::Format_RGB32), w.screen.picture);

        // Cancelled in the dialog: silent.
        const auto cancelled = run(capture, CaptureMode::screen, [&] { std::exchange(w.screen.waiting, {})(Answer{Answer::Status::cancelled, {}, false}); });
        QCOMPARE(*cancelled, (Outcome{Result::cancelled, {}}));
        QVERIFY(w.toasts.isEmpty());

        // No answer within the limit fails; the late one changes nothing.
        QCOMPARE(run(capture, CaptureMode::screen)->result, Result::failed);
        std::exchange(w.screen.waiting, {})(Answer{Answer::Status::taken, {w.screen.picture, w.screen.picture.rect()}, false});
        QVERIFY(savesEnded());
        QCOMPARE(w.shelved.size(), 1);
        QVERIFY(!capture.running());
    }

    void unwritableFolderFails()
    {
        World w;
        QVERIFY(QDir().mkpath(w.folder()));
        QFile::setPermissions(w.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(w.folder()).isWritable())
            QSKIP("the folder stays writable (root)");
        ScreenCapture capture(w.environment());
        QCOMPARE(run(capture, CaptureMode::screen)->result, Result::failed);
        QVERIFY2(w.toasts.constLast().text.startsWith(QStringLiteral("Bildschirmfoto fehlgeschlagen: ")), qPrintable(w.toasts.constLast().text));
        QVERIFY(w.clipboard.isEmpty());
        QFile::setPermissions(w.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void openIslandIsClosedBeforeTheGrab()
    {
        World w;
        w.islandIsOpen = true;
        ScreenCapture capture(w.environment());
        std::optional<Outcome> got;
        capture.capture(CaptureMode::screen, [&](Outcome o) { got = o; });
        QCOMPARE(w.closed, 1);
        QVERIFY(w.screen.requests.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), patience);
        QCOMPARE(w.screen.requests.size(), 1);
    }

    void withoutScreenAccessNothingRuns()
    {
        World w;
        FakeScreenshotTool none(false);
        w.otherTool = &none;
        ScreenCapture capture(w.environment());
        QCOMPARE(run(capture, CaptureMode::area)->result, Result::notAllowed);
        QVERIFY(none.requests.isEmpty());
        QCOMPARE(w.toasts.constLast().text, QStringLiteral("Bildschirmfotos brauchen eine X11-Sitzung oder das Bildschirmfoto-Portal des Desktops."));
        QVERIFY(!capture.running());
    }

    /// A portal started after the program is asked at the next picture: the
    /// absence seen before is asked again, and the picture is taken.
    void aPortalStartedSinceIsUsedAtTheNextPicture()
    {
        World w;
        FakeScreenshotTool portal(false);
        portal.picture = QImage(40, 30, QImage::Format_RGB32);
        portal.picture.fill(Qt::darkCyan);
        w.otherTool = &portal;
        ScreenCapture capture(w.environment());
        QCOMPARE(run(capture, CaptureMode::screen)->result, Result::notAllowed);
        QCOMPARE(portal.rechecks, 1);
        portal.comesOnRecheck = true;
        const std::optional<Outcome> got = run(capture, CaptureMode::screen);
        QVERIFY(got);
        QCOMPARE(got->result, Result::saved);
        QCOMPARE(portal.rechecks, 2);
        QCOMPARE(portal.requests.size(), 1);
    }

    /// The first picture after a start, asked before the portal's probe had
    /// answered: a portal found absent is told as absent, not as one that
    /// delivered nothing.
    void aPortalFoundAbsentOnlyNowIsToldAsAbsent()
    {
        World w;
        FakeScreenshotTool portal;
        portal.later = true;
        w.otherTool = &portal;
        ScreenCapture capture(w.environment());
        std::optional<Outcome> got;
        capture.capture(CaptureMode::screen, [&](Outcome o) { got = o; });
        QTRY_VERIFY_WITH_TIMEOUT(bool(portal.waiting), patience);
        portal.setAvailable(false);
        portal.waiting(ScreenshotTool::Answer{});
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), patience);
        QCOMPARE(got->result, Result::failed);
        QVERIFY(!w.toasts.isEmpty());
        QVERIFY2(w.toasts.constLast().text.endsWith(ScreenCapture::unavailableText()), qPrintable(w.toasts.constLast().text));
    }
};

QTEST_MAIN(TstScreenCapture)
#include "tst_screen_capture.moc"
