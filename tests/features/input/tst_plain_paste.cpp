// Pasting without formatting: the window that reads the text gets it alone,
// and the former contents are back on the very next turn; no window reading
// it within the limit is told, and a newer copy is never replaced.

#include "core/toasts.h"
#include "features/input/plain_paste.h"
#include "support/patience.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

void putRich()
{
    auto* rich = new QMimeData;
    rich->setText(QStringLiteral("Rechnung 42"));
    rich->setHtml(QStringLiteral("<b>Rechnung</b> 42"));
    QGuiApplication::clipboard()->setMimeData(rich, QClipboard::Clipboard);
}

const QMimeData* now() { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

} // namespace

class TestPlainPaste final : public QObject {
    Q_OBJECT

    QList<Toast> m_toasts;

private Q_SLOTS:
    void initTestCase()
    {
        Toasts::setPresenter([this](const Toast& t, double) { m_toasts << t; });
    }

    void init()
    {
        m_toasts.clear();
        putRich();
    }

    void theReadTextIsPlainAndTheFormerContentsReturnAtOnce()
    {
        QStringList formatsRead;
        QString textRead;
        PlainPaste paste([&] {
            // The focused window, asked by Strg+V, reads what is offered.
            formatsRead = now()->formats();
            textRead = now()->text();
        });
        QSignalSpy finished(&paste, &PlainPaste::finished);
        QVERIFY(paste.perform());
        QCOMPARE(textRead, QStringLiteral("Rechnung 42"));
        QVERIFY2(!formatsRead.contains(QStringLiteral("text/html")), qPrintable(formatsRead.join(QLatin1Char(' '))));
        // The answer went out with the read: the formatting is back on the
        // next turn of the loop, not some time later.
        QVERIFY(paste.isPasting());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!paste.isPasting());
        QVERIFY(now()->hasHtml());
        QVERIFY(m_toasts.isEmpty());
    }

    void aSecondPasteWhileTheFirstWaitsIsPlainToo()
    {
        int presses = 0;
        PlainPaste paste([&] { ++presses; });
        QSignalSpy finished(&paste, &PlainPaste::finished);
        QVERIFY(paste.perform());
        // Looking at the clipboard for the second press is no window's read.
        QVERIFY(paste.perform());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(presses, 2);
        QVERIFY(paste.isPasting());
        QVERIFY(now()->hasText());
        QVERIFY(!now()->hasHtml());
        QVERIFY(finished.wait(PlainPaste::readLimit + patience));
        QVERIFY(now()->hasHtml());
    }

    void noWindowReadingItIsToldAndTheFormerContentsReturn()
    {
        PlainPaste paste([] {});
        QSignalSpy finished(&paste, &PlainPaste::finished);
        QVERIFY(paste.perform());
        QVERIFY(finished.wait(PlainPaste::readLimit + patience));
        QVERIFY(now()->hasHtml());
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first().text, PlainPaste::unreadText());
        QVERIFY(m_toasts.first().warm);
    }

    void aNewerCopyStaysAndNothingIsTold()
    {
        PlainPaste paste([] {});
        QSignalSpy finished(&paste, &PlainPaste::finished);
        QVERIFY(paste.perform());
        QGuiApplication::clipboard()->setText(QStringLiteral("Neuer"));
        QVERIFY(finished.wait(PlainPaste::readLimit + patience));
        QCOMPARE(now()->text(), QStringLiteral("Neuer"));
        QVERIFY(m_toasts.isEmpty());
    }

    void emptyClipboardPastesNothing()
    {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        int presses = 0;
        PlainPaste paste([&] { ++presses; });
        QVERIFY(!paste.perform());
        QCOMPARE(presses, 0);
    }
};

QTEST_MAIN(TestPlainPaste)
#include "tst_plain_paste.moc"
