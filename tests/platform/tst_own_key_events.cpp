// The program's own key events against a scripted stream of what the X
// server delivers: real keyboards, XTest events of ours and of others.

#include "platform/own_key_events.h"

#include <QTest>

class TstOwnKeyEvents final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dropsOnlyWhatTheProgramPosted_data()
    {
        // Steps: "own:<code><+|->" the program posts, "xtest:…" an event
        // of the synthetic keyboard arrives, "kbd:…" one of a real keyboard,
        // "wait:<ms>". Reported: the arrivals the watch passes on.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("reported");
        const QString own = QStringLiteral("own:117+ own:117- ");
        const auto list = [](const QString& steps) { return steps.split(u' '); };
        QTest::newRow("own press and release")
            << list(own + QStringLiteral("xtest:117+ xtest:117-")) << QStringList();
        QTest::newRow("real keyboard meanwhile")
            << list(own + QStringLiteral("kbd:117+ kbd:117- xtest:117+ xtest:117-"))
            << list(QStringLiteral("kbd:117+ kbd:117-"));
        QTest::newRow("another program's after ours")
            << list(own + QStringLiteral("xtest:117+ xtest:117- xtest:117+ xtest:117-"))
            << list(QStringLiteral("xtest:117+ xtest:117-"));
        QTest::newRow("other keys pass")
            << list(own + QStringLiteral("xtest:38+ xtest:38- xtest:117+ xtest:117-"))
            << list(QStringLiteral("xtest:38+ xtest:38-"));
        QTest::newRow("release before press is not ours")
            << list(QStringLiteral("own:117+ xtest:117- xtest:117+")) << QStringList{QStringLiteral("xtest:117-")};
        QTest::newRow("a note lapses")
            << list(own + QStringLiteral("wait:1001 xtest:117+ xtest:117-"))
            << list(QStringLiteral("xtest:117+ xtest:117-"));
        QTest::newRow("late but within the second")
            << list(own + QStringLiteral("wait:1000 xtest:117+ xtest:117-")) << QStringList();
    }

    void dropsOnlyWhatTheProgramPosted()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, reported);
        OwnKeyEvents events;
        qint64 now = 5000;
        QStringList passed;
        for (const QString& step : steps) {
            const QString kind = step.section(u':', 0, 0);
            const QString what = step.section(u':', 1);
            if (kind == QLatin1String("wait")) {
                now += what.toLongLong();
                continue;
            }
            const quint32 code = what.chopped(1).toUInt();
            const bool down = what.endsWith(u'+');
            if (kind == QLatin1String("own"))
                events.posted(code, down, now);
            else if (!events.claim(code, down, kind == QLatin1String("xtest"), now))
                passed.append(step);
        }
        QCOMPARE(passed, reported);
    }
};

QTEST_GUILESS_MAIN(TstOwnKeyEvents)
#include "tst_own_key_events.moc"
