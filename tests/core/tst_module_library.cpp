// The one loader of the optional modules: it hands out a module's table only
// when the table is of this build, and says why otherwise.

#include "core/module_library.h"

#include <QTest>

namespace {

struct TestTable {
    int version;
    int (*answer)();
};

constexpr const char* testModule = "libquellix_test_module.so";

} // namespace

class TestModuleLibrary final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnlyATableOfThisBuild_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("why");
        QTest::newRow("of this build") << QByteArray(testModule) << QByteArray("quellix_test_module") << QString();
        QTest::newRow("of another build") << QByteArray(testModule) << QByteArray("quellix_test_module_other")
                                          << QStringLiteral("libquellix_test_module.so is not of this build");
        QTest::newRow("no table") << QByteArray(testModule) << QByteArray("quellix_test_module_none")
                                  << QStringLiteral("libquellix_test_module.so hands out no table");
        QTest::newRow("no such entry") << QByteArray(testModule) << QByteArray("quellix_test_module_gone")
                                       << QStringLiteral("quellix_test_module_gone");
        QTest::newRow("no such module") << QByteArray("libquellix_not_built.so") << QByteArray("quellix_test_module")
                                        << QStringLiteral("libquellix_not_built.so");
    }
    void opensOnlyATableOfThisBuild()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, entry);
        QFETCH(QString, why);
        QString error = QStringLiteral("untouched");
        const TestTable* table = ModuleLibrary::open<TestTable>(file.constData(), entry.constData(), 1, &error);
        if (why.isEmpty()) {
            QVERIFY(table);
            QCOMPARE(table->answer(), 42);
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            QVERIFY(!table);
            // The loader's own words name what it missed.
            QVERIFY2(error.contains(why), qPrintable(error));
        }
    }

    void installedLooksBesideTheCoreLibrary()
    {
        QVERIFY(ModuleLibrary::installed(testModule));
        QVERIFY(!ModuleLibrary::installed("libquellix_not_built.so"));
    }
};

QTEST_GUILESS_MAIN(TestModuleLibrary)
#include "tst_module_library.moc"
