// The clipboard access where reads and writes happen at once (an X11
// session, here the offscreen platform): what callers get back and say.

#include "core/toasts.h"
#include "platform/clipboard_access.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

class TstClipboardAccess final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWritesAnswerAtOnce()
    {
        ClipboardAccess& access = ClipboardAccess::shared();
        QVERIFY(access.atOnce());
        QGuiApplication::clipboard()->clear();

        // Empty: said so, and no copy.
        std::optional<ClipboardRead> read;
        access.read(this, [&](const ClipboardRead& r) { read = r; });
        QVERIFY(read);
        QCOMPARE(read->status, ClipboardRead::Status::empty);
        QVERIFY(!read->data);
        QCOMPARE(read->notice(), QStringLiteral("Die Zwischenablage ist leer."));

        std::optional<bool> copied;
        access.writeText(QStringLiteral("Grüezi"), this, [&](bool ok) { copied = ok; });
        QCOMPARE(copied, std::optional<bool>(true));
        read.reset();
        access.read(this, [&](const ClipboardRead& r) { read = r; });
        QCOMPARE(read->status, ClipboardRead::Status::read);
        QCOMPARE(read->text(), QStringLiteral("Grüezi"));
        QVERIFY(read->notice().isEmpty());
        // The copy stays what was read when the clipboard changes after.
        QGuiApplication::clipboard()->setText(QStringLiteral("danach"));
        QCOMPARE(read->text(), QStringLiteral("Grüezi"));
        QCOMPARE(access.peek().text(), QStringLiteral("danach"));

        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        copied.reset();
        access.writeImage(image, nullptr, [&](bool ok) { copied = ok; });
        QCOMPARE(copied, std::optional<bool>(true));
        const ClipboardRead picture = access.peek();
        QCOMPARE(picture.status, ClipboardRead::Status::read);
        QVERIFY(picture.data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(picture.data->imageData()).size(), image.size());
    }

    void aRefusedWriteIsSaid()
    {
        QList<Toast> toasts;
        Toasts::setPresenter([&](const Toast& t, double) { toasts.append(t); });
        ClipboardAccess::sayIfRefused()(true);
        QVERIFY(toasts.isEmpty());
        ClipboardAccess::sayIfRefused()(false);
        QCOMPARE(toasts.size(), 1);
        QVERIFY(toasts.constFirst().warm);
        QCOMPARE(toasts.constFirst().text, ClipboardAccess::refusedWriteText());
        Toasts::setPresenter({});
        ClipboardRead refused;
        refused.status = ClipboardRead::Status::refused;
        QVERIFY(refused.notice().contains(QStringLiteral("gibt Quellix die Zwischenablage gerade nicht her")));
    }
};

QTEST_MAIN(TstClipboardAccess)
#include "tst_clipboard_access.moc"
