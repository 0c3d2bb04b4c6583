// The clipboard through the desktop's own tools (wl-copy, wl-paste), against
// stand-ins that keep the clipboard in a file: a copy counts only when the
// clipboard hands the same bytes back, and a read asks for text alone.

#include "platform/wayland/wl_clipboard.h"
#include "support/patience.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

class TstWlClipboard final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    WlClipboard::Tools m_tools;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    void script(const char* name, const QByteArray& body)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nD='" + m_dir.path().toUtf8() + "'\n" + body);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QByteArray read(const char* name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // wl-copy serves until it is replaced; a compositor that refuses
        // ends it at once. wl-paste hands back what is kept, or loses it.
        script("wl-copy", "echo \"$*\" >> \"$D/copy-args\"\ncat > \"$D/incoming\"\n"
                          "[ -e \"$D/refuse\" ] && exit 1\nmv \"$D/incoming\" \"$D/clip\"\nexec sleep 300\n");
        script("wl-paste", "echo \"$*\" >> \"$D/paste-args\"\n[ -e \"$D/lose\" ] && exit 1\n"
                           "[ -e \"$D/clip\" ] || exit 1\nexec cat \"$D/clip\"\n");
        m_tools = {path("wl-copy"), path("wl-paste")};
    }

    void aCopyCountsOnlyWhenReadBack_data()
    {
        QTest::addColumn<QByteArray>("trouble");
        QTest::addColumn<bool>("copied");
        QTest::newRow("kept") << QByteArray() << true;
        QTest::newRow("refused by the compositor") << QByteArray("refuse") << false;
        QTest::newRow("taken but never handed out") << QByteArray("lose") << false;
    }

    void aCopyCountsOnlyWhenReadBack()
    {
        QFETCH(QByteArray, trouble);
        QFETCH(bool, copied);
        for (const char* name : {"refuse", "lose", "clip", "copy-args", "paste-args"})
            QFile::remove(path(name));
        if (!trouble.isEmpty()) {
            QFile f(m_dir.filePath(QString::fromLatin1(trouble)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        WlClipboardAccess access(m_tools);
        QVERIFY(access.confirmsWrites());
        // The saved file's bytes go to the clipboard as they are.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QByteArray png("\x89PNG-saved-file-bytes", 21);
        std::optional<bool> answer;
        access.writeImage(image, png, this, [&](bool ok) { answer = ok; });
        QVERIFY(!answer); // never before the main thread goes on
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), patience);
        QCOMPARE(*answer, copied);
        QCOMPARE(read("copy-args").trimmed(), QByteArray("--foreground --type=image/png"));
        QCOMPARE(access.serves(QStringLiteral("image/png"), png), copied);
        if (copied) {
            QCOMPARE(read("clip"), png);
            // Emptied: our server ends, and with it our copy.
            access.clear();
            QTRY_VERIFY_WITH_TIMEOUT(!access.serves(QStringLiteral("image/png"), png), patience);
        }
    }

    void aReadAsksForTextAlone()
    {
        for (const char* name : {"refuse", "lose", "paste-args"})
            QFile::remove(path(name));
        {
            QFile clip(path("clip"));
            QVERIFY(clip.open(QIODevice::WriteOnly));
            clip.write("https://example.com/grüezi");
        }
        WlClipboardAccess access(m_tools);
        std::optional<ClipboardRead> got;
        access.readText(this, [&](const ClipboardRead& r) { got = r; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), patience);
        QCOMPARE(got->status, ClipboardRead::Status::read);
        QCOMPARE(got->text(), QStringLiteral("https://example.com/grüezi"));
        QCOMPARE(read("paste-args").trimmed(), QByteArray("--no-newline --type=text"));
        // Nothing to read: empty, not refused.
        QFile::remove(path("clip"));
        got.reset();
        access.peekText(this, [&](const ClipboardRead& r) { got = r; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), patience);
        QCOMPARE(got->status, ClipboardRead::Status::empty);
        // An answer for a context that is gone is dropped.
        bool heard = false;
        {
            QObject gone;
            access.readText(&gone, [&](const ClipboardRead&) { heard = true; });
        }
        QObject later;
        bool laterHeard = false;
        access.readText(&later, [&](const ClipboardRead&) { laterHeard = true; });
        QTRY_VERIFY_WITH_TIMEOUT(laterHeard, patience);
        QVERIFY(!heard);
    }
};

QTEST_MAIN(TstWlClipboard)
#include "tst_wl_clipboard.moc"
