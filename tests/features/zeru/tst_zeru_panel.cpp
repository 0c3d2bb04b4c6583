// The conversion model and panel as the island shows them: loading, order,
// a run that a newer one replaced, the panel's modes, the Alt key, the
// shrink and trim fields, and the Zeru pane. With QUELLIX_ZERU_SHOTS set,
// writes the reference pictures of tests/data/zeru/.

#include "core/prefs.h"
#include "features/zeru/views/zeru_panel.h"
#include "ui/symbols.h"
#include "features/zeru/views/zeru_parts.h"
#include "features/zeru/zeru_model.h"
#include "features/today/shelf.h"
#include "features/zeru/zeru_settings.h"
#include "ui/island_theme.h"
#include "ui/island_pill_button.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace ZeruEngine;
using Mode = ZeruPanelRules::Mode;

namespace {

QList<QUrl> urls(const QString& folder, const QStringList& names)
{
    QList<QUrl> out;
    for (const QString& n : names)
        out << QUrl::fromLocalFile(QDir(folder).filePath(n));
    return out;
}

QStringList names(const QList<QUrl>& list)
{
    QStringList out;
    for (const QUrl& u : list)
        out << u.fileName();
    return out;
}

/// Lets replaced content go and new content appear (both happen on the
/// next turn of the event loop).
void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QLabel* label(QWidget* root, const char* name)
{
    settle();
    return root->findChild<QLabel*>(QLatin1String(name));
}

QStringList buttonTitles(QWidget* root)
{
    settle();
    QStringList out;
    for (auto* b : root->findChildren<IslandPillButton*>())
        if (b->isVisibleTo(root))
            out << b->title();
    return out;
}

QAbstractButton* button(QWidget* root, const QString& name)
{
    settle();
    return root->findChild<QAbstractButton*>(name);
}

} // namespace

class TestZeruPanel final : public QObject, private ZeruModel::Services {
    Q_OBJECT
    QTemporaryDir dir;
    QStringList spoken;
    QList<QUrl> revealed;

    void say(const QString& line) override { spoken << line; }
    void reveal(const QList<QUrl>& files) override { revealed = files; }
    ZeruModel::Services& services() { return *this; }

    /// The panel on the open island's black, as wide as the island's column.
    QWidget* host(ZeruPanel*& panel, ZeruModel& model)
    {
        auto* frame = new QWidget;
        frame->setAutoFillBackground(true);
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, IslandTheme::shared().palette().background);
        frame->setPalette(pal);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(12, 12, 12, 12);
        panel = new ZeruPanel(model, frame);
        layout->addWidget(panel);
        layout->addStretch(1);
        frame->setFixedWidth(520);
        frame->resize(520, 200);
        return frame;
    }

    void shoot(QWidget* widget, const char* name)
    {
        const QString folder = qEnvironmentVariable("QUELLIX_ZERU_SHOTS");
        if (folder.isEmpty())
            return;
        widget->setFixedWidth(widget->width());
        widget->adjustSize();
        settle();
        widget->grab().save(QDir(folder).filePath(QLatin1String(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own locale, which sorts "Clip 2" before "Clip 10".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    }

    void init()
    {
        spoken.clear();
        revealed.clear();
    }

    void loadTakesConvertibleFiles()
    {
        ZeruModel model(services());
        QSignalSpy files(&model, &ZeruModel::filesChanged);
        model.load(urls(dir.path(), {"a.jpg", "b.txt", "c.mov"}));
        QCOMPARE(names(model.files()), (QStringList{"a.jpg", "c.mov"}));
        QVERIFY(model.error().isEmpty());
        QCOMPARE(spoken.last(), QStringLiteral("2 Dateien liegen bereit. Soll ich sie umwandeln?"));
        QCOMPARE(model.kinds(), (QSet<Kind>{Kind::image, Kind::video}));
        model.load(urls(dir.path(), {"notes.txt"}));
        QVERIFY(model.files().isEmpty());
        QCOMPARE(model.error(), QStringLiteral("Zeru kann diese Dateien nicht umwandeln."));
        QCOMPARE(spoken.last(), model.error());
        model.load({});
        QVERIFY(model.error().isEmpty());
        QCOMPARE(spoken.last(), QStringLiteral("Diese Dateien kann ich nicht umwandeln."));
        // An equal assignment notifies nothing.
        const auto count = files.count();
        model.setFiles(model.files());
        QCOMPARE(files.count(), count);
    }

    void moveAndSort()
    {
        ZeruModel model(services());
        model.load(urls(dir.path(), {"Clip 10.mov", "Clip 2.mov", "clip 1.mov"}));
        model.move(0, 2);
        QCOMPARE(names(model.files()), (QStringList{"clip 1.mov", "Clip 2.mov", "Clip 10.mov"}));
        model.move(0, 3);
        QCOMPARE(names(model.files()).first(), QStringLiteral("clip 1.mov"));
        model.move(2, 1);
        model.sortByName();
        QCOMPARE(names(model.files()), (QStringList{"clip 1.mov", "Clip 2.mov", "Clip 10.mov"}));
    }

    void staleFinishIsDropped()
    {
        ZeruModel model(services());
        QSemaphore firstMayEnd;
        model.load(urls(dir.path(), {"alt.jpg"}));
        model.perform([&](const QList<QUrl>& files, const Cancel&) {
            firstMayEnd.acquire();
            return ZeruModel::Outcome{files, {}};
        });
        QVERIFY(model.busy());
        // Closed while it runs: busy clears at once, the work goes on.
        model.clear();
        QVERIFY(!model.busy());
        model.load(urls(dir.path(), {"neu.jpg"}));
        model.perform([](const QList<QUrl>& files, const Cancel&) { return ZeruModel::Outcome{files, {}}; });
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), patience);
        QCOMPARE(names(model.results()), QStringList{"neu.jpg"});
        // The first run ends now; its outcome must not replace the newer one.
        firstMayEnd.release();
        // Once the worker has ended, its outcome is posted; delivered here.
        QVERIFY2(QThreadPool::globalInstance()->waitForDone(30'000), "the first run never ended");
        QCoreApplication::sendPostedEvents();
        QCOMPARE(names(model.results()), QStringList{"neu.jpg"});
        QVERIFY(!model.busy());
        QCOMPARE(spoken.last(), QStringLiteral("Die Datei ist umgewandelt."));
    }

    void failuresAndPartialResults()
    {
        // Three images, the second damaged: the first is written, nothing listed.
        const QString folder = dir.filePath("bilder");
        QDir().mkpath(folder);
        const QList<QUrl> three = urls(folder, {"eins.png", "zwei.png", "drei.png"});
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(three[0].toLocalFile()));
        QFile broken(three[1].toLocalFile());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("kaputt");
        broken.close();
        QVERIFY(image.save(three[2].toLocalFile()));
        ZeruModel model(services());
        model.load(three);
        model.convert(ImageFormat::png);
        QVERIFY(model.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 20000);
        QVERIFY(model.results().isEmpty());
        QCOMPARE(model.error(), QStringLiteral("Die Datei lässt sich nicht lesen."));
        QVERIFY(QFile::exists(QDir(folder).filePath("eins (PNG).png")));
        QVERIFY(!QFile::exists(QDir(folder).filePath("drei (PNG).png")));
        QCOMPARE(spoken.last(), QStringLiteral("Die Umwandlung ist fehlgeschlagen."));
        // Media work keeps what it wrote before the failure.
        model.perform([&](const QList<QUrl>&, const Cancel&) { return ZeruModel::Outcome{{three[0]}, QStringLiteral("Fehler")}; });
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), patience);
        QCOMPARE(model.results().size(), 1);
        model.revealResults();
        QCOMPARE(revealed, QList<QUrl>{three[0]});
    }

    void panelModes()
    {
        ZeruModel model(services());
        ZeruPanel* panel = nullptr;
        std::unique_ptr<QWidget> frame(host(panel, model));
        model.load(urls(dir.path(), {"Foto.jpg"}));
        frame->show();
        QCOMPARE(panel->findChild<QLabel*>("zeruSummary")->text(), QStringLiteral("Foto.jpg"));
        // The thumbnail shows the icon of a picture, as the shelf does, not a
        // blank page.
        {
            const auto* thumbnail = (settle(), panel)->findChild<QWidget*>("zeruThumbnail");
            QVERIFY(thumbnail);
            const QLabel* icon = thumbnail->findChild<QLabel*>();
            QVERIFY(icon);
            const QIcon expected = Symbols::fileIcon(QDir(dir.path()).filePath(QStringLiteral("Foto.jpg")));
            QVERIFY(expected.name().startsWith(QStringLiteral("image-")));
            QCOMPARE(icon->pixmap().toImage(), expected.pixmap(56, 56).toImage());
        }
        QCOMPARE(panel->mode(), Mode::targets);
        QVERIFY(button(panel, "zeruCard:Für das Web"));
        QVERIFY(button(panel, "zeruCard:Zum Senden"));
        QVERIFY(button(panel, "zeruCard:Zum Drucken"));
        QVERIFY(buttonTitles(panel).contains(QStringLiteral("Hochskalieren 2×")));
        // The formats this system writes are asked off the main thread; their
        // buttons join the row once the answer is there.
        QTRY_VERIFY_WITH_TIMEOUT(buttonTitles(panel).contains(QStringLiteral("JPEG")) && buttonTitles(panel).contains(QStringLiteral("PNG")), patience);
        QVERIFY(!(settle(), panel)->findChild<QWidget*>("zeruFormatsPending"));
        // "4×" stays on the line of "Hochskalieren 2×", at every width of
        // the column.
        for (int width : {320, 400, 460, 520}) {
            frame->setFixedWidth(width);
            settle();
            QHash<QString, int> line;
            for (auto* b : panel->findChildren<IslandPillButton*>())
                if (b->isVisibleTo(panel))
                    line.insert(b->title(), b->mapTo(panel, QPoint()).y());
            QVERIFY(line.contains(QStringLiteral("4×")));
            QCOMPARE(line.value(QStringLiteral("4×")), line.value(QStringLiteral("Hochskalieren 2×")));
        }
        frame->setFixedWidth(520);
        settle();
        shoot(frame.get(), "panel_one_image.png");

        // Alt shows the tools while held.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(panel, &press);
        QVERIFY(model.showTools());
        QCOMPARE(panel->mode(), Mode::tools);
        QCOMPARE(label(panel, "zeruHint")->text(), QStringLiteral("Werkzeuge"));
        QVERIFY(buttonTitles(panel).contains(QStringLiteral("Metadaten entfernen")));
        shoot(frame.get(), "panel_tools.png");
        // Let go alone, it was a tap: the tools stay, to be clicked without
        // Alt (the window manager takes Alt+click), until the next tap.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(panel, &release);
        QVERIFY(model.showTools());
        QCOMPARE(label(panel, "zeruHint")->text(), QStringLiteral("Werkzeuge · Alt tippen: zurück"));
        QApplication::sendEvent(panel, &press);
        QApplication::sendEvent(panel, &release);
        QVERIFY(!model.showTools());
        QCOMPARE(panel->mode(), Mode::targets);
        QCOMPARE(label(panel, "zeruHint")->text(), QStringLiteral("Alt tippen für Werkzeuge"));
        // Alt held with another key is no tap: the tools go when it is let go.
        QApplication::sendEvent(panel, &press);
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::AltModifier, QStringLiteral("5"));
        QApplication::sendEvent(panel, &digit);
        QVERIFY(model.showTools());
        QApplication::sendEvent(panel, &release);
        QVERIFY(!model.showTools());
        // A tap's tools end when the panel closes.
        QApplication::sendEvent(panel, &press);
        QApplication::sendEvent(panel, &release);
        QVERIFY(model.showTools());
        frame->hide();
        frame->show();
        QVERIFY(!model.showTools());

        // Busy wins over everything, also over an old result and Alt.
        model.setResults(urls(dir.path(), {"x.jpg"}));
        model.setBusy(true);
        model.setShowTools(true);
        QCOMPARE(panel->mode(), Mode::busy);
        QVERIFY((settle(), panel)->findChild<QWidget*>("zeruBusy"));
        shoot(frame.get(), "panel_busy.png");
        model.setShowTools(false);

        // Without KDE Connect (nothing on the path) nothing can be sent: no
        // AirDrop button that always fails. Without the tool the panel's
        // question is answered by a queued call; the same question asked
        // after it is answered after it.
        {
            QTemporaryDir nothing;
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QFile::encodeName(nothing.path()));
            model.setBusy(false);
            model.setResults(urls(dir.path(), {"Foto (Web).jpg"}));
            QCOMPARE(panel->mode(), Mode::result);
            QCOMPARE(label(panel, "zeruMessage")->text(), QStringLiteral("Fertig: Foto (Web).jpg"));
            bool answered = false;
            Shelf::airDropReachable(this, [&answered](bool) { answered = true; });
            QTRY_VERIFY2_WITH_TIMEOUT(answered, "the question for a device in reach was never answered", 10'000);
            qputenv("PATH", path);
        }
        QCOMPARE(buttonTitles(panel), (QStringList{"Im Dateimanager zeigen", "Fertig"}));
        {
            // With a paired phone in reach (KDE Connect answering), new results offer it.
            QTemporaryDir bin;
            QFile tool(bin.filePath(QStringLiteral("kdeconnect-cli")));
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\ncase \"$1\" in --list-available) echo d0c5a1b2_c3;; esac\n");
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
            model.setResults(urls(dir.path(), {"Foto (Web).jpg", "Foto 2 (Web).jpg"}));
            model.setResults(urls(dir.path(), {"Foto (Web).jpg"}));
            QTRY_COMPARE_WITH_TIMEOUT(buttonTitles(panel), (QStringList{"An Gerät senden", "Im Dateimanager zeigen", "Fertig"}), patience);
            qputenv("PATH", path);
        }
        shoot(frame.get(), "panel_result.png");
        button(panel, "zeru:Im Dateimanager zeigen")->click();
        QCOMPARE(names(revealed), QStringList{"Foto (Web).jpg"});

        model.setResults({});
        model.setError(QStringLiteral("Die Datei lässt sich nicht lesen."));
        QCOMPARE(label(panel, "zeruMessage")->text(), model.error());
        QCOMPARE(buttonTitles(panel), QStringList{"Fertig"});
        shoot(frame.get(), "panel_error.png");
        button(panel, "zeru:Fertig")->click();
        QVERIFY(model.files().isEmpty() && model.error().isEmpty());
    }

    void twoVideos()
    {
        ZeruModel model(services());
        ZeruPanel* panel = nullptr;
        std::unique_ptr<QWidget> frame(host(panel, model));
        model.load(urls(dir.path(), {"Ferien.mov", "Strand.mp4"}));
        frame->show();
        QCOMPARE(panel->findChild<QLabel*>("zeruSummary")->text(), QStringLiteral("2 Dateien"));
        QVERIFY((settle(), panel)->findChild<QWidget*>("zeruJoin"));
        QVERIFY(buttonTitles(panel).contains(QStringLiteral("Zu einem Film verbinden (2 Clips)")));
        QCOMPARE((settle(), panel)->findChild<QWidget*>("zeruChip1")->findChildren<ZeruPlainButton*>().size(), 1);
        QCOMPARE((settle(), panel)->findChild<QWidget*>("zeruChip1")->findChildren<ZeruPlainButton*>().first()->text(), QStringLiteral("Später"));
        QCOMPARE((settle(), panel)->findChild<QWidget*>("zeruChip2")->findChildren<ZeruPlainButton*>().first()->text(), QStringLiteral("Früher"));
        shoot(frame.get(), "panel_two_videos.png");
        (settle(), panel)->findChild<QWidget*>("zeruChip1")->findChildren<ZeruPlainButton*>().first()->click();
        QCOMPARE(names(model.files()), (QStringList{"Strand.mp4", "Ferien.mov"}));
        QCOMPARE(panel->findChild<QLabel*>("zeruMore")->text(), QStringLiteral("+1"));
    }

    void shrinkField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("starts");
        QTest::newRow("the initial 2") << QString() << true;
        QTest::newRow("decimal comma") << "1,5" << true;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("overflow") << "1e400" << false;
        QTest::newRow("zero") << "0" << false;
    }
    void shrinkField()
    {
        QFETCH(QString, text);
        QFETCH(bool, starts);
        ZeruModel model(services());
        ZeruPanel* panel = nullptr;
        std::unique_ptr<QWidget> frame(host(panel, model));
        model.load(urls(dir.path(), {"fehlt.jpg"}));
        model.setShowTools(true);
        auto* field = (settle(), panel)->findChild<QLineEdit*>("zeruShrinkMB");
        QCOMPARE(field->text(), QStringLiteral("2"));
        if (!text.isEmpty())
            field->setText(text);
        button(panel, "zeru:Los")->click();
        QCOMPARE(model.busy(), starts);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), patience);
        // A start that reads nothing shows nothing: no message appears.
        QCOMPARE(model.error().isEmpty(), !starts);
    }

    void trimFields_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("error");
        QTest::newRow("both empty: the whole clip") << "" << "" << "";
        QTest::newRow("from 1") << "1" << "" << "";
        QTest::newRow("first second") << "" << "1" << "";
        QTest::newRow("comma start reads as 0") << "0,5" << "" << "";
        QTest::newRow("start after end") << "2" << "1" << "Umwandlung fehlgeschlagen: Ende vor Anfang";
    }
    void trimFields()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, error);
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QSKIP("ffmpeg missing (scripts/install-deps.sh)");
        const QString clip = dir.filePath("Clip.mp4");
        if (!QFile::exists(clip))
            QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=2", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
        ZeruModel model(services());
        ZeruPanel* panel = nullptr;
        std::unique_ptr<QWidget> frame(host(panel, model));
        model.load({QUrl::fromLocalFile(clip)});
        model.setShowTools(true);
        (settle(), panel)->findChild<QLineEdit*>("zeruTrimStart")->setText(start);
        (settle(), panel)->findChild<QLineEdit*>("zeruTrimEnd")->setText(end);
        button(panel, "zeru:Kürzen")->click();
        QVERIFY(model.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 20000);
        QCOMPARE(model.error(), error);
        if (error.isEmpty())
            QVERIFY(model.results().first().fileName().startsWith(QStringLiteral("Clip (gekürzt")));
    }

    void pane()
    {
        ZeruSettings pane(Prefs::shared());
        QStringList names;
        for (ImageFormat f : writable())
            names << rawValue(f);
        names << QStringLiteral("PDF");
        QTRY_COMPARE_WITH_TIMEOUT(pane.imagesValue()->text(), names.join(QStringLiteral(", ")), patience);
        QVERIFY(pane.imagesValue()->text().startsWith(QLatin1String("JPEG, PNG")));
        pane.resize(560, 240);
        pane.show();
        shoot(&pane, "zeru_pane.png");
    }
};

QTEST_MAIN(TestZeruPanel)
#include "tst_zeru_panel.moc"
