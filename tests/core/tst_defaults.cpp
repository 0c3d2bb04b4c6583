#include "core/defaults.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestDefaults final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedReads_data();
    void typedReads();
    void typesSurviveAReload();
    void invalidValueRemovesKey();
    void suitesAreSeparate();
    void persistentDomain();
    void unreadableFileMovedAside();
};

void TestDefaults::typedReads_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<bool>("hasString");

    QTest::newRow("absent") << QVariant() << false << qint64(0) << 0.0 << false;
    QTest::newRow("true") << QVariant(true) << true << qint64(0) << 0.0 << false;
    QTest::newRow("int") << QVariant(qint64(42)) << false << qint64(42) << 42.0 << false;
    QTest::newRow("double") << QVariant(2.5) << false << qint64(2) << 2.5 << false;
    QTest::newRow("numeric string") << QVariant(QStringLiteral("1")) << false << qint64(0) << 0.0 << true;
    QTest::newRow("string YES") << QVariant(QStringLiteral("YES")) << false << qint64(0) << 0.0 << true;
}

void TestDefaults::typedReads()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, asBool);
    QFETCH(qint64, asInt);
    QFETCH(double, asDouble);
    QFETCH(bool, hasString);
    Defaults d(QStringLiteral("typed"));
    d.set(QStringLiteral("k"), stored);
    QCOMPARE(d.boolValue(QStringLiteral("k")), asBool);
    QCOMPARE(d.integer(QStringLiteral("k")), asInt);
    QCOMPARE(d.doubleValue(QStringLiteral("k")), asDouble);
    QCOMPARE(d.string(QStringLiteral("k")).has_value(), hasString);
    QVERIFY(d.stringList(QStringLiteral("k")).isEmpty());
}

void TestDefaults::typesSurviveAReload()
{
    const QVariantMap values{
        {QStringLiteral("flag"), true},
        {QStringLiteral("big"), qint64(9007199254740993LL)},
        {QStringLiteral("whole double"), 2.0},
        {QStringLiteral("text"), QStringLiteral("Zürich / «x»")},
        {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("data"), QByteArray("\x00\xff\x10", 3)},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("x"), QVariantList{qint64(1), QStringLiteral("y")}}}},
    };
    {
        Defaults d(QStringLiteral("reload"));
        d.setPersistentDomain(values);
    }
    Defaults again(QStringLiteral("reload"));
    const QVariantMap read = again.dictionaryRepresentation();
    QCOMPARE(read.keys(), values.keys());
    for (auto it = values.begin(); it != values.end(); ++it) {
        QCOMPARE(read.value(it.key()).metaType(), it.value().metaType());
        QCOMPARE(read.value(it.key()), it.value());
    }
    QCOMPARE(again.doubleValue(QStringLiteral("whole double")), 2.0);
    QCOMPARE(again.integer(QStringLiteral("big")), qint64(9007199254740993LL));
}

void TestDefaults::invalidValueRemovesKey()
{
    Defaults d(QStringLiteral("remove"));
    d.set(QStringLiteral("k"), 1);
    QVERIFY(d.contains(QStringLiteral("k")));
    d.set(QStringLiteral("k"), QVariant());
    QVERIFY(!d.contains(QStringLiteral("k")));
}

void TestDefaults::suitesAreSeparate()
{
    Defaults a(QStringLiteral("suite.a"));
    Defaults b(QStringLiteral("suite.b"));
    a.set(QStringLiteral("k"), true);
    QVERIFY(!b.contains(QStringLiteral("k")));
    Defaults a2(QStringLiteral("suite.a"));
    QVERIFY(a2.boolValue(QStringLiteral("k")));
    QVERIFY(a.filePath().endsWith(QStringLiteral("/quellix/suite.a.json")));
}

void TestDefaults::persistentDomain()
{
    Defaults d(QStringLiteral("domain"));
    d.set(QStringLiteral("old"), 1);
    d.setPersistentDomain({{QStringLiteral("new"), 2}});
    QCOMPARE(d.dictionaryRepresentation().keys(), QStringList{QStringLiteral("new")});
    d.removePersistentDomain();
    QVERIFY(d.dictionaryRepresentation().isEmpty());
    QVERIFY(!QFile::exists(d.filePath()));
}

void TestDefaults::unreadableFileMovedAside()
{
    const QString path = Defaults::directory() + QStringLiteral("/broken.json");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    Defaults d(QStringLiteral("broken"));
    d.set(QStringLiteral("k"), 1);
    d.sync();
    const QStringList aside = QDir(Defaults::directory()).entryList({QStringLiteral("broken.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(Defaults::directory() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{ not json"));
}

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
