#include "app/login_item.h"
#include "app/window_behavior.h"
#include "app/windows.h"
#include "core/paths.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using Windows::Kind;

class TestWindows final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        for (Kind kind : Windows::allKinds())
            Windows::close(kind);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void oneWindowPerKind()
    {
        int built = 0;
        Windows::setContent(Kind::clipboard, [&] {
            ++built;
            return new QLineEdit;
        });
        Windows::show(Kind::clipboard);
        QWidget* first = Windows::window(Kind::clipboard);
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Zwischenablage"));
        first->showMinimized();
        Windows::show(Kind::clipboard);
        QCOMPARE(Windows::window(Kind::clipboard), first);
        QCOMPARE(built, 1);
        QVERIFY(!first->isMinimized());

        // Closing forgets the window; the next show builds fresh content.
        QPointer<QWidget> gone = first;
        Windows::close(Kind::clipboard);
        QVERIFY(!Windows::isOpen(Kind::clipboard));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
        Windows::show(Kind::clipboard);
        QCOMPARE(built, 2);
        QVERIFY(Windows::window(Kind::clipboard) != nullptr);
    }

    void closedHookAndIgnoredCalls()
    {
        QList<Kind> closed;
        Windows::setClosedHook([&](Kind kind) { closed << kind; });
        Windows::close(Kind::camera); // not open: nothing
        Windows::retitle(Kind::camera, QStringLiteral("x"));
        QVERIFY(!Windows::isOpen(Kind::camera));
        Windows::show(Kind::camera);
        Windows::retitle(Kind::camera, QStringLiteral("Spiegel"));
        QCOMPARE(Windows::window(Kind::camera)->windowTitle(), QStringLiteral("Spiegel"));
        Windows::close(Kind::camera);
        QCOMPARE(closed, QList<Kind>{Kind::camera});
        Windows::setClosedHook({});
    }

    void titlesAndStyles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("minimizable");
        QTest::newRow("welcome") << int(Kind::welcome) << QStringLiteral("Willkommen bei Quellix") << false;
        QTest::newRow("settings") << int(Kind::settings) << QStringLiteral("Allgemein – Quellix-Einstellungen") << false;
        QTest::newRow("today") << int(Kind::today) << QStringLiteral("Heute") << true;
        QTest::newRow("agent") << int(Kind::agent) << QStringLiteral("Claude Code") << true;
        QTest::newRow("scratchpad") << int(Kind::scratchpad) << QStringLiteral("Notizblock") << true;
        QTest::newRow("image editor") << int(Kind::imageEditor) << QStringLiteral("Bild bearbeiten") << true;
    }
    void titlesAndStyles()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(bool, minimizable);
        Windows::show(Kind(kind));
        QWidget* window = Windows::window(Kind(kind));
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(bool(window->windowFlags() & Qt::WindowMinimizeButtonHint), minimizable);
        QCOMPARE(window->objectName(), Windows::rawValue(Kind(kind)));
    }

    void identifiers()
    {
        for (Kind kind : Windows::allKinds())
            QCOMPARE(Windows::fromRawValue(Windows::rawValue(kind)), kind);
        QVERIFY(!Windows::fromRawValue(QStringLiteral("Settings")));
        QVERIFY(!Windows::fromRawValue(QString()));
    }

    void agentSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("large") << QSize(1280, 720) << QSize(980, 600);
        QTest::newRow("small") << QSize(900, 600) << QSize(860, 540);
        QTest::newRow("none") << QSize() << QSize(940, 540);
    }
    void agentSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        QCOMPARE(Windows::agentContentSize(screen.isValid() ? std::optional<QSize>(screen) : std::nullopt), expected);
    }

    void opensWithoutFocusedControl()
    {
        Windows::setContent(Kind::scratchpad, [] {
            auto* box = new QWidget;
            auto* layout = new QVBoxLayout(box);
            layout->addWidget(new QLineEdit);
            layout->addWidget(new QLineEdit);
            return box;
        });
        Windows::show(Kind::scratchpad);
        QWidget* window = Windows::window(Kind::scratchpad);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A window that is made active focuses its first control then,
        // unless it keeps none.
        QVERIFY(QTest::qWaitForWindowActive(window, patience));
        QCoreApplication::processEvents();
        QCOMPARE(window->focusWidget(), nullptr);
        auto* field = window->findChild<QLineEdit*>();
        field->setFocus();
        QCOMPARE(window->focusWidget(), field);
    }

    void screenUnderPointer_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("index");
        const QList<QRect> frames{QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
        QTest::newRow("first") << QPoint(10, 10) << 0;
        QTest::newRow("second") << QPoint(1500, 100) << 1;
        QTest::newRow("shared edge goes to the first") << QPoint(1000, 300) << 0;
        QTest::newRow("bottom edge included") << QPoint(500, 800) << 0;
        QTest::newRow("outside") << QPoint(1500, 700) << -1;
    }
    void screenUnderPointer()
    {
        QFETCH(QPoint, point);
        QFETCH(int, index);
        const QList<QRect> frames{QRect(0, 0, 1000, 800), QRect(1000, 0, 800, 600)};
        QCOMPARE(WindowBehavior::screenContaining(point, frames).value_or(-1), index);
        QVERIFY(!WindowBehavior::screenContaining(point, {}));
        QVERIFY(WindowBehavior::screenWithMouse() != nullptr);
    }

    void execLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/quellix") << QStringLiteral("\"/usr/bin/quellix\"");
        QTest::newRow("space") << QStringLiteral("/opt/My Apps/quellix") << QStringLiteral("\"/opt/My Apps/quellix\"");
        QTest::newRow("dollar and quote") << QStringLiteral("/a$b\"c") << QStringLiteral("\"/a\\\\$b\\\\\"c\"");
        QTest::newRow("percent") << QStringLiteral("/100%/q") << QStringLiteral("\"/100%%/q\"");
    }
    void execLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(LoginItem::execLine(path), line);
    }

    void loginItemWritesAutostartEntry()
    {
        QVERIFY(!LoginItem::enabled());
        QCOMPARE(LoginItem::set(true), std::nullopt);
        QVERIFY(LoginItem::path().endsWith(QStringLiteral("/autostart/quellix.desktop")));
        QVERIFY(LoginItem::enabled());
        QFile file(LoginItem::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray entry = file.readAll();
        QVERIFY(entry.contains("Exec=\""));
        // After a purge the session skips the entry rather than starting nothing.
        QVERIFY(entry.contains(QByteArray("\nTryExec=" + Paths::executable().toUtf8() + '\n')));
        if (const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")); !validate.isEmpty()) {
            QProcess check;
            check.start(validate, {LoginItem::path()});
            QVERIFY(check.waitForFinished(30'000));
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }
        QCOMPARE(LoginItem::set(false), std::nullopt);
        QVERIFY(!LoginItem::enabled());
        QCOMPARE(LoginItem::set(false), std::nullopt);
    }

    void loginItemFailureIsReported_data()
    {
        QTest::addColumn<bool>("folderIsFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file where the autostart folder belongs") << true << QStringLiteral("Ordner lässt sich nicht anlegen");
        QTest::newRow("a folder where the entry belongs") << false << QStringLiteral("» lässt sich nicht schreiben: ");
    }
    void loginItemFailureIsReported()
    {
        QFETCH(bool, folderIsFile);
        QFETCH(QString, reason);
        const QString folder = QFileInfo(LoginItem::path()).absolutePath();
        QDir(folder).removeRecursively();
        if (folderIsFile) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(LoginItem::path()));
        }
        const auto message = LoginItem::set(true);
        QVERIFY(message);
        // German throughout: the system's own words at most inside the frame.
        QVERIFY(message->startsWith(QStringLiteral("Anmeldeobjekt konnte nicht geändert werden: ")));
        QVERIFY2(message->contains(reason), qPrintable(*message));
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
