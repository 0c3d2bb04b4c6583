#include "features/capture/views/image_editor_view.h"
#include "unprivileged.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// The file dialogs answered by the test.
struct Answers final : ImageEditorView::Dialogs {
    QString open;
    QString save;
    QString proposed;
    ImageEditorView::Dialogs& dialogs() { return *this; }
    QString openImage(QWidget*) override { return open; }
    QString savePng(QWidget*, const QString& p) override
    {
        proposed = p;
        return save;
    }
};

QString picture(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 160, 220));
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

QPushButton* button(QWidget& w, const QString& title)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == title)
            return b;
    return nullptr;
}

/// Reference pictures for people: written only when asked for.
void keep(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELLIX_CAPTURE_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

} // namespace

class TstImageEditorView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A screenshot opened in the editor's window as it first comes (laid out
    // for its empty page) is shown big: the window gives it room.
    void screenshotGetsTheRoom()
    {
        QTemporaryDir dir;
        Answers answers;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new ImageEditorView(answers.dialogs());
        layout->addWidget(view);
        window.adjustSize();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(view->open(picture(dir, QStringLiteral("bildschirm.png"), QSize(1920, 1080))));
        auto* canvas = view->findChild<QWidget*>(QStringLiteral("imageCanvas"));
        QVERIFY(canvas);
        const auto shownWidth = [canvas] { return int(std::min(canvas->width() / 1920.0, canvas->height() / 1080.0) * 1920); };
        const int room = std::min(window.screen()->availableGeometry().width() - 40, 640);
        QTRY_VERIFY2_WITH_TIMEOUT(shownWidth() >= room, qPrintable(QStringLiteral("shown %1 px wide in a window of %2×%3")
                                                                     .arg(shownWidth()).arg(window.width()).arg(window.height())),
                                  patience);
        keep(window, "screenshot_in_editor.png");
    }

    void emptyUntilAnImageOpens()
    {
        QTemporaryDir dir;
        Answers answers;
        ImageEditorView view(answers.dialogs());
        view.resize(760, 600);
        QVERIFY(!button(view, QStringLiteral("Vorschau"))->isEnabled());
        QVERIFY(!button(view, QStringLiteral("PNG sichern…"))->isEnabled());
        QVERIFY(!button(view, QStringLiteral("Rückgängig"))->isEnabled());
        keep(view, "image_editor_empty.png");

        // A file that is no image changes nothing and says nothing.
        answers.open = dir.filePath(QStringLiteral("notes.png"));
        QFile f(answers.open);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
        f.close();
        button(view, QStringLiteral("Bild öffnen…"))->click();
        QVERIFY(view.source().isEmpty());
        QVERIFY(view.message().isEmpty());

        answers.open = picture(dir, QStringLiteral("a.png"), QSize(200, 100));
        button(view, QStringLiteral("Bild öffnen…"))->click();
        QCOMPARE(view.source(), answers.open);
        QVERIFY(button(view, QStringLiteral("Vorschau"))->isEnabled());
    }

    void boxesUndoAndStalePreviews()
    {
        QTemporaryDir dir;
        Answers answers;
        ImageEditorView view(answers.dialogs());
        QVERIFY(view.open(picture(dir, QStringLiteral("a.png"), QSize(200, 100))));
        view.drawn(UnitRectangle::make(0.1, 0.1, 0.5, 0)); // a flat drag adds nothing
        QVERIFY(!view.canUndo());
        view.drawn(UnitRectangle::make(0.1, 0.1, 0.2, 0.2));
        view.drawn(UnitRectangle::make(0.5, 0.5, 0.2, 0.2));
        view.undo();
        QCOMPARE(view.plan().redactions, QList<UnitRectangle>{UnitRectangle::make(0.1, 0.1, 0.2, 0.2)});
        QVERIFY(!view.canUndo());

        // A crop renders at once; undone before it arrives, it never shows.
        view.setMode(ImageEditorView::Mode::crop);
        view.drawn(UnitRectangle::make(0, 0, 0.5, 1));
        QVERIFY(view.rendering());
        view.undo();
        QTRY_VERIFY_WITH_TIMEOUT(!view.rendering(), patience);
        QVERIFY(view.preview().isNull());

        view.drawn(UnitRectangle::make(0, 0, 0.5, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!view.preview().isNull(), patience);
        QCOMPARE(view.preview().size(), QSize(100, 100));
        QCOMPARE(view.preview().pixelColor(30, 15), QColor(Qt::black));
        view.resize(760, 600);
        keep(view, "image_editor_preview.png");
    }

    void savesANewPng()
    {
        QTemporaryDir dir;
        Answers answers;
        ImageEditorView view(answers.dialogs());
        const QString source = picture(dir, QStringLiteral("scan.final.png"), QSize(200, 100));
        QVERIFY(view.open(source));
        QCOMPARE(ImageEditorView::proposedName(QStringLiteral("/x/scan.final.jpeg")), QStringLiteral("scan.final_Quellix.png"));
        view.drawn(UnitRectangle::make(0, 0, 0.5, 0.5));
        answers.save = dir.filePath(QStringLiteral("out.png"));
        button(view, QStringLiteral("PNG sichern…"))->click();
        QCOMPARE(answers.proposed, dir.filePath(QStringLiteral("scan.final_Quellix.png")));
        QTRY_COMPARE_WITH_TIMEOUT(view.message(), QStringLiteral("PNG gesichert."), patience);
        const QImage saved(answers.save);
        QCOMPARE(saved.size(), QSize(200, 100));
        QCOMPARE(saved.pixelColor(10, 10), QColor(Qt::black));
        QCOMPARE(QImage(source).pixelColor(10, 10), QColor(90, 160, 220));
    }

    void failingSaveSaysSoAndKeepsTheOldFile()
    {
        QUELLIX_RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        Answers answers;
        ImageEditorView view(answers.dialogs());
        QVERIFY(view.open(picture(dir, QStringLiteral("a.png"), QSize(20, 10))));
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        answers.save = picture(dir, QStringLiteral("locked/old.png"), QSize(4, 4));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        view.save();
        QTRY_COMPARE_WITH_TIMEOUT(view.message(), QStringLiteral("Die Datei konnte nicht gesichert werden: keine Berechtigung."), patience);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QImage(answers.save).size(), QSize(4, 4));
    }

    void canvasLimitIsTold()
    {
        QTemporaryDir dir;
        Answers answers;
        ImageEditorView view(answers.dialogs());
        QVERIFY(view.open(picture(dir, QStringLiteral("wide.png"), QSize(20000, 100))));
        view.render();
        QTRY_VERIFY_WITH_TIMEOUT(!view.rendering(), patience);
        QCOMPARE(view.message(), QStringLiteral("Das Bild ist zu gross: höchstens 16384 × 16384 Pixel samt Rand."));
        QVERIFY(view.preview().isNull());
    }
};

QTEST_MAIN(TstImageEditorView)
#include "tst_image_editor_view.moc"
