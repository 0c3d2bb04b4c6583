// Showing files in the file manager on a desktop without one: no
// FileManager1 on the bus and nothing that opens folders, so the island says
// so instead of nothing happening.

#include "core/toasts.h"
#include "kit/toast.h"
#include "platform/file_manager.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class TestFileManager final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAFileManagerTheIslandSaysSo()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // No desktop entry anywhere names a handler for folders.
        QTemporaryDir empty;
        qputenv("XDG_DATA_DIRS", QFile::encodeName(empty.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(empty.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(empty.filePath(QStringLiteral("config"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(empty.filePath(QStringLiteral("etc"))));
        QList<Toast> toasts;
        Toasts::setPresenter([&toasts](const Toast& toast, double) { toasts << toast; });
        FileManager::showItems({QUrl::fromLocalFile(empty.filePath(QStringLiteral("bericht.pdf")))});
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, patience);
        QCOMPARE(toasts.first().text, FileManager::missingText());

        // A caller that asks to be told hears it instead, and says it its way.
        std::optional<bool> shown;
        FileManager::tryShowItems({QUrl::fromLocalFile(empty.filePath(QStringLiteral("film.mov")))},
                                  [&shown](bool s) { shown = s; });
        QTRY_VERIFY_WITH_TIMEOUT(shown.has_value(), 8000);
        QVERIFY(!*shown);
        QCOMPARE(toasts.size(), 1);
        Toasts::setPresenter({});
    }
};

QTEST_MAIN(TestFileManager)
#include "tst_file_manager.moc"
