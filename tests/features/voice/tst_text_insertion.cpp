#include "features/voice/text_insertion.h"
#include "kit/clipboard_formats.h"
#include "support/patience.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Keys final : InsertionKeys {
    bool canPost = true;
    QString wmClass;
    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>* log;
    explicit Keys(QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>* l) : log(l) {}
    bool available() override { return canPost; }
    void post(Qt::Key key, Qt::KeyboardModifiers modifiers) override { log->append({key, modifiers}); }
    std::pair<QString, QString> focusedClass() override { return {wmClass, wmClass.toLower()}; }
};

QClipboard* clipboard() { return QGuiApplication::clipboard(); }

void offer(const QList<std::pair<QString, QByteArray>>& formats)
{
    auto* data = new QMimeData;
    for (const auto& [f, b] : formats)
        data->setData(f, b);
    clipboard()->setMimeData(data);
}

QList<std::pair<QString, QByteArray>> held()
{
    QList<std::pair<QString, QByteArray>> out;
    if (const QMimeData* data = clipboard()->mimeData()) {
        for (const QString& f : data->formats())
            out.append({f, data->data(f)});
    }
    return out;
}

/// The focused application pastes: it reads the text from the clipboard.
QString paste() { return QString::fromUtf8(clipboard()->mimeData()->data(QStringLiteral("text/plain"))); }

const QList<std::pair<QString, QByteArray>> userCopy{{QStringLiteral("text/plain"), "Notiz"},
                                                     {QStringLiteral("text/html"), "<b>Notiz</b>"},
                                                     {QStringLiteral("application/x-office-cells"), QByteArray("\x00\x01\xff", 3)}};

} // namespace

class TstTextInsertion final : public QObject {
    Q_OBJECT

    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> m_keys;
    Keys* m_desk = nullptr;
    std::unique_ptr<TextInsertion> m_insertion;

private Q_SLOTS:
    void init()
    {
        m_keys.clear();
        auto desk = std::make_unique<Keys>(&m_keys);
        m_desk = desk.get();
        m_insertion = std::make_unique<TextInsertion>(std::move(desk), TextInsertion::Timing{40, 20, 400, 1000, 4096});
        clipboard()->clear();
    }

    void restoresEveryFormatAfterThePaste()
    {
        offer(userCopy);
        QSignalSpy finished(m_insertion.get(), &TextInsertion::finished);
        QVERIFY(m_insertion->type(QStringLiteral("Zeile 1\nZeile 2"), 2));
        const QMimeData* typed = clipboard()->mimeData();
        QVERIFY(typed->hasFormat(QString::fromLatin1(ClipboardFormats::transientMarker)));
        QCOMPARE(typed->data(QString::fromLatin1(ClipboardFormats::passwordHint)), QByteArray("secret"));
        QCOMPARE(m_keys, (QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                             {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_V, Qt::ControlModifier}}));
        QCOMPARE(paste(), QStringLiteral("Zeile 1\nZeile 2"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, patience);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(held(), userCopy);
    }

    void slowApplicationStillGetsTheText()
    {
        offer(userCopy);
        QVERIFY(m_insertion->type(QStringLiteral("spät")));
        // Well past the settle time the text is still there for an application that has not read it.
        QTest::qWait(150);
        QVERIFY(m_insertion->busy());
        QCOMPARE(paste(), QStringLiteral("spät"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_insertion->busy(), patience);
        QCOMPARE(held(), userCopy);
    }

    void applicationThatNeverReads()
    {
        QSignalSpy finished(m_insertion.get(), &TextInsertion::finished);
        QVERIFY(m_insertion->type(QStringLiteral("x")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, patience);
        // The clipboard was empty before and is empty again.
        QVERIFY(held().isEmpty());
    }

    void copyMadeMeanwhileStays()
    {
        offer(userCopy);
        QSignalSpy finished(m_insertion.get(), &TextInsertion::finished);
        QVERIFY(m_insertion->type(QStringLiteral("Diktat")));
        paste();
        const QList<std::pair<QString, QByteArray>> newer{{QStringLiteral("text/plain"), "neu kopiert"}};
        offer(newer);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, patience);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(held(), newer);
    }

    void burstSharesTheFirstSave()
    {
        offer(userCopy);
        QSignalSpy finished(m_insertion.get(), &TextInsertion::finished);
        QVERIFY(m_insertion->type(QStringLiteral("eins")));
        QVERIFY(m_insertion->type(QStringLiteral("zwei")));
        QCOMPARE(paste(), QStringLiteral("zwei"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, patience);
        QCOMPARE(held(), userCopy);
        // Nothing is left in hand that could finish a second time.
        QVERIFY(!m_insertion->busy());
        QCOMPARE(finished.size(), 1);
    }

    void terminalPastesWithItsOwnKey()
    {
        // Shift+Insert reads the primary selection in most terminals: it is
        // pressed only where there is one (the X11 test types into xterm).
        m_desk->wmClass = QStringLiteral("XTerm");
        QVERIFY(m_insertion->type(QStringLiteral("ls")));
        if (clipboard()->supportsSelection()) {
            QCOMPARE(m_keys.constLast(), (std::pair<Qt::Key, Qt::KeyboardModifiers>{Qt::Key_Insert, Qt::ShiftModifier}));
            QCOMPARE(clipboard()->text(QClipboard::Selection), QStringLiteral("ls"));
        } else {
            QCOMPARE(m_keys.constLast(), (std::pair<Qt::Key, Qt::KeyboardModifiers>{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}));
        }
        QCOMPARE(paste(), QStringLiteral("ls"));
    }

    void withoutKeysTheTextStaysOnTheClipboard()
    {
        m_desk->canPost = false;
        offer(userCopy);
        QVERIFY(!m_insertion->type(QStringLiteral("nicht verloren")));
        QVERIFY(m_keys.isEmpty());
        QCOMPARE(paste(), QStringLiteral("nicht verloren"));
        QVERIFY(!m_insertion->busy());
    }

    void oversizedClipboardTypesNothing()
    {
        offer({{QStringLiteral("image/png"), QByteArray(8192, 'p')}});
        QVERIFY(!m_insertion->type(QStringLiteral("x"), 3));
        QVERIFY(m_keys.isEmpty());
        QCOMPARE(clipboard()->mimeData()->data(QStringLiteral("image/png")).size(), 8192);
    }
};

QTEST_MAIN(TstTextInsertion)
#include "tst_text_insertion.moc"
