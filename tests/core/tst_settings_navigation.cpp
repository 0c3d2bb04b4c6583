#include "core/settings_navigation.h"

#include <QSignalSpy>
#include <QTest>

class TestSettingsNavigation final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialPage_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("page");
        QTest::newRow("a page") << QByteArray("keys") << QStringLiteral("keys");
        QTest::newRow("wrong case") << QByteArray("Keys") << QStringLiteral("general");
        QTest::newRow("no page") << QByteArray("nirgends") << QStringLiteral("general");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("general");
    }

    void initialPage()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, page);
        qputenv("APP_SETTINGS_PAGE", environment);
        QCOMPARE(SettingsNavigation::initialPage().rawValue(), page);
    }

    void equalPageDoesNotNotify()
    {
        auto& navigation = SettingsNavigation::shared();
        QSignalSpy spy(&navigation, &SettingsNavigation::pageChanged);
        navigation.setPage(SettingsPage::links);
        QCOMPARE(spy.count(), 1);
        navigation.setPage(SettingsPage::links);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(navigation.page(), SettingsPage(SettingsPage::links));
    }

    void aFieldIsAskedForOnce()
    {
        auto& navigation = SettingsNavigation::shared();
        navigation.setPage(SettingsPage::about);
        QSignalSpy pages(&navigation, &SettingsNavigation::pageChanged);
        QSignalSpy fields(&navigation, &SettingsNavigation::fieldRequested);
        navigation.setPage(SettingsPage::island, QStringLiteral("city"));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(fields.count(), 1);
        // The same page again: the window already shows it, the field is
        // asked for anew (the user may have scrolled away).
        navigation.setPage(SettingsPage::island, QStringLiteral("city"));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(fields.count(), 2);
        QCOMPARE(navigation.takeField(), QStringLiteral("city"));
        QCOMPARE(navigation.takeField(), QString());
        // Another page chosen before the field showed drops it.
        navigation.setPage(SettingsPage::island, QStringLiteral("city"));
        navigation.setPage(SettingsPage::general);
        QCOMPARE(navigation.takeField(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSettingsNavigation)
#include "tst_settings_navigation.moc"
