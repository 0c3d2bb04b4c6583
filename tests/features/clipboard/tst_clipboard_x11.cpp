// The clipboard history on a real X server: the target sets real
// applications offer (through a small owner program and xclip), marked
// content skipped, large offers within their caps, a hung owner that costs
// nothing, entries put back, and clearing after the idle time and before
// sleep (logind mocked on a private bus).

#include "clipboard_fixture.h"

#include "core/json_file.h"
#include "core/toasts.h"
#include "kit/clipboard_formats.h"
#include "platform/freedesktop/logind_sleep_watch.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusArgument>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace {

QString xclip() { return QStandardPaths::findExecutable(QStringLiteral("xclip")); }

/// Copies the bytes with xclip, as a user's terminal would.
void xclipCopy(const QByteArray& bytes, const QStringList& extra = {})
{
    QProcess p;
    p.start(xclip(), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + extra);
    p.waitForStarted();
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished(5000);
}

/// What xclip reads back; nothing when the clipboard is empty.
std::optional<QByteArray> xclipRead(const QString& target = QStringLiteral("UTF8_STRING"))
{
    // The event loop runs meanwhile: the owner may be this very process.
    QProcess p;
    p.start(xclip(), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

/// The program offering a real application's set; returns once it owns the clipboard.
std::shared_ptr<QProcess> owner(const QStringList& args)
{
    // Ended with the test that started it.
    auto p = std::shared_ptr<QProcess>(new QProcess, [](QProcess* q) {
        q->kill();
        q->waitForFinished();
        delete q;
    });
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QStringLiteral(QUELLIX_BIN_DIR "/clip_owner"), args);
    p->waitForStarted();
    p->waitForReadyRead(10000);
    return p;
}

QString python()
{
    // Debian's interpreter carries python3-dbusmock; a private one may not.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

} // namespace

class TstClipboardX11 final : public QObject {
    Q_OBJECT
    std::unique_ptr<ClipboardFixture> f;

    /// A fixture on the session's real clipboard.
    void makeReal(const QString& name, std::unique_ptr<SleepWatch> sleep = nullptr)
    {
        f = std::make_unique<ClipboardFixture>(name);
        f->history.reset();
        auto watch = ClipboardWatch::create();
        QVERIFY(watch->available());
        if (!sleep)
            sleep = std::make_unique<FakeSleepWatch>();
        f->history = std::make_unique<ClipboardHistory>(*f->prefs, std::move(watch), std::move(sleep), f->file(),
                                                        [this] { return f->now; });
        f->history->start();
    }
    QString firstText() const
    {
        const QList<ClipItem>& items = f->history->list().items;
        return items.isEmpty() ? QString() : items.first().text;
    }
    QSignalSpy* changes() { return new QSignalSpy(&f->history->watch(), &ClipboardWatch::changed); }
    ClipboardOffer lastOffer(QSignalSpy& spy) { return spy.last().first().value<ClipboardOffer>(); }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        if (xclip().isEmpty())
            QSKIP("needs xclip (scripts/install-deps.sh)");
    }

    void cleanup() { f.reset(); }

    void offersOfRealApplications_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("kind");
        QTest::newRow("KeePassXC: hint and text") << QStringList{"keepassxc"} << int(ClipboardOffer::Kind::marked);
        QTest::newRow("our own typing") << QStringList{"transient", "diktiert"} << int(ClipboardOffer::Kind::marked);
        QTest::newRow("Nautilus: files") << QStringList{"nautilus", "/tmp/Ende ", "/tmp/zwei\nZeilen"} << int(ClipboardOffer::Kind::files);
        QTest::newRow("Firefox: picture and HTML") << QStringList{"firefox"} << int(ClipboardOffer::Kind::image);
    }

    void offersOfRealApplications()
    {
        QFETCH(QStringList, args);
        QFETCH(int, kind);
        makeReal(QStringLiteral("apps"));
        std::unique_ptr<QSignalSpy> spy(changes());
        auto app = owner(args);
        QTRY_VERIFY_WITH_TIMEOUT(!spy->isEmpty(), patience);
        const ClipboardOffer offer = lastOffer(*spy);
        QCOMPARE(int(offer.kind), kind);
        const QList<ClipItem>& items = f->history->list().items;
        switch (ClipboardOffer::Kind(kind)) {
        case ClipboardOffer::Kind::marked:
            QVERIFY(items.isEmpty());
            break;
        case ClipboardOffer::Kind::files:
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first().paths, args.mid(1));
            break;
        case ClipboardOffer::Kind::image:
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first().text, QStringLiteral("Bild 320 × 200"));
            QVERIFY(offer.formats.contains(QStringLiteral("text/html")));
            QTRY_VERIFY_WITH_TIMEOUT(!f->history->images().value(items.first().id).thumbnail.isNull(), patience);
            break;
        default:
            QFAIL("unexpected kind");
        }
        xclipCopy("danach");
        QTRY_COMPARE_WITH_TIMEOUT(firstText(), QStringLiteral("danach"), patience);
    }

    void textFromXclipAndBackAgain()
    {
        makeReal(QStringLiteral("xclip"));
        xclipCopy("  Grüsse aus dem Terminal\n");
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 1, patience);
        const ClipItem item = f->history->list().items.first();
        QCOMPARE(item.text, QStringLiteral("Grüsse aus dem Terminal"));
        xclipCopy("etwas anderes");
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 2, patience);
        // Putting the entry back: xclip reads it, and the history does not
        // take its own write for a copy.
        std::unique_ptr<QSignalSpy> spy(changes());
        QCOMPARE(f->history->copy(item), ClipboardHistory::CopyResult::copied);
        QCOMPARE(xclipRead(), std::optional<QByteArray>(QByteArray("Grüsse aus dem Terminal")));
        // The server reports the history's own write before the next copy;
        // once that copy is in, the write would have been seen by then.
        xclipCopy("zuletzt");
        QTRY_COMPARE_WITH_TIMEOUT(firstText(), QStringLiteral("zuletzt"), patience);
        QCOMPARE(spy->size(), 1);
        QCOMPARE(f->history->list().items.at(1).text, QStringLiteral("etwas anderes"));
    }

    void aCopyRightAfterAnotherProgramsTakes()
    {
        // Another program copies, and before this program has handled that
        // change of owner it puts an entry back: its claim bears an older
        // time and is refused, and is made again once the change is seen.
        auto watch = ClipboardWatch::create();
        QVERIFY(watch->available());
        QList<Toast> toasts;
        Toasts::setPresenter([&toasts](const Toast& t, double) { toasts << t; });
        const auto noPresenter = qScopeGuard([] { Toasts::setPresenter({}); });
        xclipCopy("fremd");
        // Read without this program's event loop: xclip owns the clipboard,
        // and this program has not handled that yet.
        QProcess read;
        read.start(xclip(), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        QVERIFY(read.waitForFinished(patience));
        QCOMPARE(read.readAllStandardOutput(), QByteArray("fremd"));
        auto* data = new QMimeData;
        data->setText(QStringLiteral("zurück"));
        watch->write(data, {});
        QTRY_COMPARE_WITH_TIMEOUT(xclipRead(), std::optional<QByteArray>(QByteArray("zurück")), patience);
        QVERIFY(toasts.isEmpty());
    }

    void filesGoBackForFileManagers()
    {
        makeReal(QStringLiteral("files"));
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Bericht 100% fertig "));
        QFile(name).open(QIODevice::WriteOnly);
        auto app = owner({QStringLiteral("nautilus"), name});
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 1, patience);
        xclipCopy("weg damit");
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 2, patience);
        QCOMPARE(f->history->copy(f->history->list().items.at(1)), ClipboardHistory::CopyResult::copied);
        const auto uris = xclipRead(QStringLiteral("text/uri-list"));
        QVERIFY(uris);
        QCOMPARE(ClipboardFormats::pathsFromUriList(*uris), std::optional<QStringList>(QStringList{name}));
        const auto gnome = xclipRead(QStringLiteral("x-special/gnome-copied-files"));
        QVERIFY(gnome && gnome->startsWith("copy\n"));
    }

    void largeOffersStayWithinTheirCaps()
    {
        makeReal(QStringLiteral("large"));
        // 9 MiB of text, sent in pieces: read up to the cap, stored cut.
        xclipCopy(QByteArray(9 * 1024 * 1024, 'a'));
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 1, patience);
        QCOMPARE(f->history->list().items.first().text.size(), ClipList::maxTextLength);
        // A large picture, sent in pieces too.
        auto app = owner({QStringLiteral("picture"), QStringLiteral("1600"), QStringLiteral("1200")});
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 2, patience);
        QCOMPARE(f->history->list().items.first().text, QStringLiteral("Bild 1600 × 1200"));
    }

    void hungOwnerCostsNothing()
    {
        makeReal(QStringLiteral("hung"));
        std::unique_ptr<QSignalSpy> spy(changes());
        auto app = owner({QStringLiteral("hung")});
        // The GUI thread never waits for the owner: a timer keeps firing.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(50);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!spy->isEmpty(), patience);
        QCOMPARE(int(lastOffer(*spy).kind), int(ClipboardOffer::Kind::other));
        QVERIFY(ticks >= 10);
        QVERIFY(f->history->list().items.isEmpty());
        // The next copy is recorded as usual.
        xclipCopy("wieder da");
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 1, patience);
    }

    void clearsAfterTheIdleTime()
    {
        makeReal(QStringLiteral("idle"));
        f->prefs->setClipboardClearAfter(30);
        xclipCopy("Einmalcode 493021");
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 1, patience);
        f->now = f->now.addSecs(29);
        f->history->clearIfDue();
        QCOMPARE(xclipRead(), std::optional<QByteArray>("Einmalcode 493021"));
        f->now = f->now.addSecs(1);
        f->history->clearIfDue();
        QTRY_VERIFY_WITH_TIMEOUT(!xclipRead(), patience);
        QCOMPARE(f->history->list().items.size(), 1);
    }

    void clearsBeforeSleep()
    {
        const QString py = python();
        if (py.isEmpty())
            QSKIP("needs python3-dbusmock (scripts/install-deps.sh)");
        const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        if (session.isEmpty())
            QSKIP("needs a D-Bus session bus");
        // logind, mocked on the test's own bus standing in for the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", session);
        QProcess mock;
        mock.start(py, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"), QStringLiteral("--template"),
                        QStringLiteral("logind")});
        QVERIFY(mock.waitForStarted());
        QDBusConnection bus = QDBusConnection::systemBus();
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")), patience);
        const auto inhibitors = [&bus] {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                                               QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
            const QDBusMessage reply = bus.call(call);
            QStringList found;
            if (reply.type() != QDBusMessage::ReplyMessage)
                return found;
            const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
            arg.beginArray();
            while (!arg.atEnd()) {
                QString what, who, why, mode;
                uint uid = 0, pid = 0;
                arg.beginStructure();
                arg >> what >> who >> why >> mode >> uid >> pid;
                arg.endStructure();
                found << what + QLatin1Char('/') + who + QLatin1Char('/') + mode;
            }
            arg.endArray();
            return found;
        };
        const auto emitSleep = [&bus](bool sleeping) {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                                               QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
            call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
                 << QVariant::fromValue(QVariantList{sleeping});
            bus.call(call);
        };

        auto* sleep = new LogindSleepWatch;
        QSignalSpy answered(sleep, &LogindSleepWatch::lockAnswered);
        makeReal(QStringLiteral("logind"), std::unique_ptr<SleepWatch>(sleep));
        QCOMPARE(inhibitors(), QStringList());
        f->prefs->setClipboardClearOnSleep(true);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, patience);
        QCOMPARE(inhibitors(), QStringList{"sleep/Quellix/delay"});
        xclipCopy("IBAN CH93 0076 2011 6238 5295 7");
        QTRY_COMPARE_WITH_TIMEOUT(f->history->list().items.size(), 1, patience);
        emitSleep(true);
        // Cleared, then the delay is let go so the system can sleep.
        QTRY_VERIFY_WITH_TIMEOUT(!xclipRead(), patience);
        QTRY_COMPARE_WITH_TIMEOUT(inhibitors(), QStringList(), patience);
        emitSleep(false);
        QTRY_COMPARE_WITH_TIMEOUT(inhibitors(), QStringList{"sleep/Quellix/delay"}, patience);
        f->prefs->setClipboardClearOnSleep(false);
        QTRY_COMPARE_WITH_TIMEOUT(inhibitors(), QStringList(), patience);
        f.reset();
        mock.terminate();
        mock.waitForFinished();
    }
};

QTEST_MAIN(TstClipboardX11)
#include "tst_clipboard_x11.moc"
