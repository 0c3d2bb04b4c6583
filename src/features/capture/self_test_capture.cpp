#include "core/self_test.h"

#include "core/hot_keys.h"
#include "core/paths.h"
#include "core/thread_priority.h"
#include "features/capture/rules/capture_plan.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/service/capture_files.h"
#include "platform/screenshot_tool.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTimeZone>

#include <thread>

namespace SelfTest {

void screenshots()
{
    const QString folder = Paths::dataFile(QStringLiteral("shots"));
    QDir().mkpath(folder);
    // A picture as a screenshot leaves it.
    const QString image = QDir(folder).filePath(QStringLiteral("Bildschirmfoto.png"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(214, 60, 122));
    if (!picture.save(image)) {
        check(QStringLiteral("Screenshot: Testbild"), false);
        return;
    }
    ScreenshotShelf& shelf = ScreenshotShelf::shared();
    shelf.show(image, false);
    check(QStringLiteral("Screenshot: erscheint in der Insel mit Vorschau"),
          shelf.latest() == image && !shelf.thumbnail().isNull());
    shelf.trash();
    check(QStringLiteral("Screenshot: Löschen legt in den Papierkorb (Datei weg, Karte zu)"),
          !QFileInfo::exists(image) && shelf.latest().isEmpty());
}

void capture()
{
    const HotKeys& keys = HotKeys::shared();
    const QList<HotKeyAction> modes{HotKeyAction::captureScreen, HotKeyAction::captureWindow, HotKeyAction::captureArea};
    QList<Shortcut> own;
    for (HotKeyAction a : modes) {
        if (const std::optional<Shortcut> s = keys.shortcut(a))
            own.append(*s);
    }
    bool distinct = own.size() == 3 && !(own[0] == own[1]) && !(own[0] == own[2]) && !(own[1] == own[2]);
    for (HotKeyAction a : HotKeyActions::allCases()) {
        if (modes.contains(a))
            continue;
        if (const std::optional<Shortcut> s = keys.shortcut(a); s && own.contains(*s))
            distinct = false;
    }
    check(QStringLiteral("Aufnahme: drei eigene Tastenkürzel, keins doppelt"), distinct);

    // A recording's grab, writer and encoder go before batch work where the
    // system grants it (a thread of this check's own asks as they do).
    ThreadPriority::Granted granted = ThreadPriority::Granted::refused;
    QString refusal;
    std::thread([&] {
        granted = ThreadPriority::raiseNow(ThreadPriority::currentThread(), ThreadPriority::grabNice, &refusal);
    }).join();
    if (granted == ThreadPriority::Granted::refused)
        skip(QStringLiteral("Aufnahme: kein Vorrang vor Hintergrundarbeit (%1); auf ausgelasteten Kernen fehlen eher Bilder")
                 .arg(refusal));
    else
        check(QStringLiteral("Aufnahme: Vorrang vor Hintergrundarbeit"), true);

    const QString folder = Paths::dataFile(QStringLiteral("capture"));
    QDir().mkpath(folder);
    const QString name = CapturePlan::fileName(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
    const std::unique_ptr<ScreenshotTool> tool = ScreenshotTool::create();
    if (!tool->available()) {
        skip(QStringLiteral("Aufnahme: Bildschirm nicht lesbar (keine X11-Sitzung)"));
        return;
    }
    if (tool->asksFirst()) {
        // A check must not open the desktop's screenshot dialog.
        skip(QStringLiteral("Aufnahme: der Bildschirm ist nur über das Desktop-Portal lesbar, und das fragt nach"));
        return;
    }
    const auto frozen = tool->grab(CapturePlan::request(CaptureMode::screen, tool->displayUnderPointer()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = frozen && frozen->image.save(&buffer, "PNG");
    QString error;
    const std::optional<QString> path = encoded ? CaptureFiles::saveNew(folder, name, png, &error) : std::nullopt;
    const bool usable = path && QImageReader(*path).size().width() > 100;
    check(QStringLiteral("Aufnahme: ganzer Bildschirm wird als PNG gesichert"), usable,
          !frozen ? QStringLiteral("kein Bild vom Bildschirm") : error);
    const QString shown = path.value_or(CaptureFiles::freeURL(folder, name));
    ScreenshotShelf& shelf = ScreenshotShelf::shared();
    shelf.show(shown, true);
    check(QStringLiteral("Aufnahme: erscheint in der Insel als «gesichert und kopiert»"),
          shelf.latest() == shown && shelf.copied());
    shelf.dismiss();
}

} // namespace SelfTest
