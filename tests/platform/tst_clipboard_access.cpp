// The clipboard access where reads and writes happen at once (an X11
// session, here the offscreen platform): what callers get back and say.

#include "core/toasts.h"
#include "platform/clipboard_access.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

namespace {

/// A clipboard owner that notes every format it is asked for.
class Watched final : public QMimeData {
public:
    mutable QStringList asked;
    QStringList formats() const override
    {
        return {QStringLiteral("image/png"), QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
    }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        asked << format;
        if (format == u"text/plain")
            return QStringLiteral("https://example.com/a");
        return QMimeData::retrieveData(format, type);
    }
};

} // namespace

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
        access.readText(this, [&](const ClipboardRead& r) { read = r; });
        QVERIFY(read);
        QCOMPARE(read->status, ClipboardRead::Status::empty);
        QVERIFY(!read->data);
        QCOMPARE(read->notice(), QStringLiteral("Die Zwischenablage ist leer."));

        std::optional<bool> copied;
        access.writeText(QStringLiteral("Grüezi"), this, [&](bool ok) { copied = ok; });
        QCOMPARE(copied, std::optional<bool>(true));
        read.reset();
        access.readText(this, [&](const ClipboardRead& r) { read = r; });
        QCOMPARE(read->status, ClipboardRead::Status::read);
        QCOMPARE(read->text(), QStringLiteral("Grüezi"));
        QVERIFY(read->notice().isEmpty());
        // The copy stays what was read when the clipboard changes after.
        QGuiApplication::clipboard()->setText(QStringLiteral("danach"));
        QCOMPARE(read->text(), QStringLiteral("Grüezi"));
        read.reset();
        access.peekText(this, [&](const ClipboardRead& r) { read = r; });
        QCOMPARE(read->text(), QStringLiteral("danach"));

        // A picture alone is no text: the read finds the clipboard empty.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        copied.reset();
        access.writeImage(image, nullptr, [&](bool ok) { copied = ok; });
        QCOMPARE(copied, std::optional<bool>(true));
        read.reset();
        access.peekText(this, [&](const ClipboardRead& r) { read = r; });
        QCOMPARE(read->status, ClipboardRead::Status::empty);
        QVERIFY(access.confirmsWrites());
    }

    void aReadAsksTheOwnerForTextAlone()
    {
        // An owner with a picture, files and text: a read for a link never
        // makes it hand over the picture or the files.
        auto* owner = new Watched;
        QGuiApplication::clipboard()->setMimeData(owner);
        for (const bool unasked : {false, true}) {
            owner->asked.clear();
            std::optional<ClipboardRead> read;
            const auto got = [&](const ClipboardRead& r) { read = r; };
            if (unasked)
                ClipboardAccess::shared().peekText(this, got);
            else
                ClipboardAccess::shared().readText(this, got);
            QVERIFY(read);
            QCOMPARE(read->text(), QStringLiteral("https://example.com/a"));
            QVERIFY2(!owner->asked.isEmpty() && owner->asked.filter(QStringLiteral("text/plain")).size() == owner->asked.size(),
                     qPrintable(owner->asked.join(u' ')));
        }
        QCOMPARE(ClipboardAccess::toolkitText(), QStringLiteral("https://example.com/a"));
        QGuiApplication::clipboard()->clear();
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
