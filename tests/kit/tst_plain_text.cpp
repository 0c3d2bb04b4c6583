#include "kit/plain_text.h"

#include <QTest>

class TstPlainText final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstGraphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain letters") << QStringLiteral("Quellix") << 4 << QStringLiteral("Quel");
        QTest::newRow("shorter than the count") << QStringLiteral("Ja") << 5 << QStringLiteral("Ja");
        QTest::newRow("exactly the count") << QStringLiteral("Ja") << 2 << QStringLiteral("Ja");
        QTest::newRow("zero") << QStringLiteral("Ja") << 0 << QString();
        QTest::newRow("negative") << QStringLiteral("Ja") << -1 << QString();
        QTest::newRow("empty text") << QString() << 3 << QString();
        // e and a combining acute accent are one character on the screen.
        QTest::newRow("combined letter") << QStringLiteral("e\u0301e\u0301x") << 2 << QStringLiteral("e\u0301e\u0301");
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600\U0001F601") << 1 << QStringLiteral("\U0001F600");
        QTest::newRow("flag of two regional letters")
            << QStringLiteral("\U0001F1E8\U0001F1EDab") << 1 << QStringLiteral("\U0001F1E8\U0001F1ED");
        QTest::newRow("family joined by zero-width joiners")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!") << 1
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    }

    void firstGraphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(PlainText::firstGraphemes(text, count), expected);
    }
};

QTEST_APPLESS_MAIN(TstPlainText)
#include "tst_plain_text.moc"
