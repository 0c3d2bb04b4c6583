// Showing files in the file manager on a desktop without one: no
// FileManager1 on the bus and nothing that opens folders, so the island says
// so instead of nothing happening; and the same for opening a file that no
// application opens.

#include "core/toasts.h"
#include "kit/toast.h"
#include "platform/desktop_open.h"
#include "platform/file_manager.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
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
        // The types of files are known as on any desktop.
        QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), empty.filePath(QStringLiteral("mime"))));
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

        // A file no application opens: said in the island, not left to the log.
        const QString pdf = empty.filePath(QStringLiteral("bericht.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        QVERIFY(!DesktopOpen::hasApplication(QUrl::fromLocalFile(pdf)));
        QVERIFY(!DesktopOpen::open(QUrl::fromLocalFile(pdf)));
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last().text, QStringLiteral("Kein Programm gefunden, das «bericht.pdf» öffnen kann."));
        QVERIFY(!DesktopOpen::tryOpen(QUrl::fromLocalFile(empty.filePath(QStringLiteral("weg.pdf")))));
        QCOMPARE(DesktopOpen::missingText(QUrl::fromLocalFile(empty.filePath(QStringLiteral("weg.pdf")))),
                 QStringLiteral("«weg.pdf» ist nicht mehr vorhanden."));

        // An application for plain text opens a C source too, which is text.
        QVERIFY(QDir().mkpath(empty.filePath(QStringLiteral("config"))));
        QFile list(empty.filePath(QStringLiteral("config/mimeapps.list")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/plain=editor.desktop\n");
        list.close();
        const QString source = empty.filePath(QStringLiteral("zaehler.c"));
        QFile c(source);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("int main(void) { return 0; }\n");
        c.close();
        QVERIFY(DesktopOpen::hasApplication(QUrl::fromLocalFile(source)));
        QVERIFY(!DesktopOpen::hasApplication(QUrl::fromLocalFile(pdf)));
        Toasts::setPresenter({});
    }
};

QTEST_MAIN(TestFileManager)
#include "tst_file_manager.moc"
