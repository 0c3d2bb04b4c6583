#include "features/capture/views/capture_overlay.h"
#include "support/patience.h"

#include <QApplication>
#include <QTest>

namespace {

struct Choice {
    bool answered = false;
    std::optional<QRect> rect;
    quint32 window = 0;
};

/// An overlay over a 400 × 300 picture whose one window lies at (50, 60, 100 × 80).
CaptureOverlay* overlay(CaptureMode mode, Choice& choice)
{
    QImage frozen(400, 300, QImage::Format_RGB32);
    frozen.fill(Qt::gray);
    auto* o = new CaptureOverlay(
        mode, frozen, QRect(0, 0, 400, 300),
        [](const QPoint& at) {
            return QRect(50, 60, 100, 80).contains(at) ? CaptureOverlay::Window{9, QRect(50, 60, 100, 80)} : CaptureOverlay::Window{};
        },
        [&choice](std::optional<CapturePlan::Choice> r) {
            choice.answered = true;
            choice.rect = r ? std::optional(r->rect) : std::nullopt;
            choice.window = r ? r->window : 0;
        });
    o->show();
    return o;
}

} // namespace

class TstCaptureOverlay final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragChoosesTheArea()
    {
        Choice c;
        CaptureOverlay* o = overlay(CaptureMode::area, c);
        QVERIFY(QTest::qWaitForWindowExposed(o));
        // A click without a drag chooses nothing.
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mousePress(o, Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseMove(o, QPoint(200, 150));
        QTest::mouseRelease(o, Qt::LeftButton, {}, QPoint(120, 40));
        QTRY_VERIFY_WITH_TIMEOUT(c.answered, patience);
        QCOMPARE(c.rect, std::optional(QRect(120, 40, 180, 160)));
        QCOMPARE(c.window, 0u);
    }

    void spaceSwitchesToWindowsAndEscCancels()
    {
        Choice c;
        CaptureOverlay* o = overlay(CaptureMode::area, c);
        QVERIFY(QTest::qWaitForWindowExposed(o));
        QVERIFY(o->footer().startsWith(QStringLiteral("Ausschnitt aufziehen")));
        QTest::keyClick(o, Qt::Key_Space);
        QCOMPARE(o->mode(), CaptureMode::window);
        QVERIFY(o->footer().startsWith(QStringLiteral("Fenster anklicken")));
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10)); // no window there
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(90, 100));
        QTRY_VERIFY_WITH_TIMEOUT(c.answered, patience);
        QCOMPARE(c.rect, std::optional(QRect(50, 60, 100, 80)));
        QCOMPARE(c.window, 9u);

        Choice cancelled;
        CaptureOverlay* again = overlay(CaptureMode::window, cancelled);
        QVERIFY(QTest::qWaitForWindowExposed(again));
        QTest::keyClick(again, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(cancelled.answered, patience);
        QVERIFY(!cancelled.rect);
    }
};

QTEST_MAIN(TstCaptureOverlay)
#include "tst_capture_overlay.moc"
