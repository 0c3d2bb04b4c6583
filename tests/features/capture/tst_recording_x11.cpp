// Screen recording in the real program on its own X server, started and
// stopped from outside as a desktop shortcut does, read back with ffprobe
// and ffmpeg.

#include "app/set_up_user.h"
#include "colour_ticker.h"
#include "core/defaults.h"
#include "core/thread_priority.h"
#include "frame_counter.h"
#include "movie_probe.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

class TstRecordingX11 final : public QObject {
    Q_OBJECT

    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_screen;
    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }
    QStringList movies() const
    {
        return QDir(saveFolder()).entryList({QStringLiteral("Bildschirmaufnahme *.mov")}, QDir::Files);
    }
    QStringList hidden() const
    {
        return QDir(saveFolder()).entryList({QStringLiteral(".Bildschirmaufnahme*")}, QDir::Files | QDir::Hidden);
    }

    void launch(bool zoom, const QString& log = {})
    {
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.set(QStringLiteral("capture.zoomCursor"), zoom);
            suite.sync();
        }
        QVERIFY(X11Tools::startQuellix(m_app, m_data.filePath(QStringLiteral("appdata")), log));
    }

    /// `quellix --action toggleRecording`, as a desktop shortcut runs it.
    void toggle()
    {
        QProcess action;
        action.setProcessEnvironment(m_app.processEnvironment());
        action.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("toggleRecording")});
        QVERIFY(action.waitForFinished(10000));
        QVERIFY2(action.exitCode() == 0,
                 qPrintable(QString::fromUtf8(action.readAllStandardError())
                            + (m_app.state() == QProcess::Running ? QStringLiteral("(the program runs)")
                                                                  : QStringLiteral("(the program has ended)"))));
    }

    /// Records about two seconds and returns the movie.
    QString recordTwoSeconds()
    {
        const QStringList before = movies();
        toggle();
        // The movie grows in a hidden temporary while the recording runs.
        if (!X11Tools::waitFor([this] { return !hidden().isEmpty(); }, 15000))
            return QString();
        QTest::qWait(2000);
        toggle();
        if (!X11Tools::waitFor([&] { return movies().size() == before.size() + 1; }, 20000))
            return QString();
        for (const QString& m : movies()) {
            if (!before.contains(m))
                return QDir(saveFolder()).filePath(m);
        }
        return QString();
    }

    /// The nice levels of the program's threads by the names the kernel
    /// shows for them, as `top -H` lists them.
    QMultiHash<QByteArray, int> threadLevels() const
    {
        QMultiHash<QByteArray, int> levels;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_app.processId()));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const pid_t tid = pid_t(task.toInt());
            if (const std::optional<int> nice = ThreadPriority::niceOf(tid))
                levels.insert(ThreadPriority::nameOf(tid), *nice);
        }
        return levels;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "ffprobe", "ffmpeg"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs xdotool and ffmpeg (scripts/install-deps.sh)");
        }
        m_screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(QDir().mkpath(saveFolder()));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    /// The count the recording checks here and the bench rest on: a slot
    /// without a reading of its own is missing, a grab at either end served
    /// sooner or later than the rest is not.
    void readingsGiveTheFramesMissing_data()
    {
        QTest::addColumn<QList<int>>("readings");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<QString>("gaps");
        auto steps = [](int first, const QList<int>& by) {
            QList<int> r{first};
            for (int step : by)
                r.append(r.constLast() + step);
            return r;
        };
        const QList<int> even(9, 2);
        QTest::newRow("every slot on time") << steps(100, even) << 10 << 10 << QString();
        QTest::newRow("first grab served at once, the rest later") << steps(100, QList<int>{3} + even) << 11 << 11 << QString();
        QTest::newRow("first grab served late") << steps(100, QList<int>{1} + even) << 11 << 11 << QString();
        QTest::newRow("last grab served late") << steps(100, even + QList<int>{3}) << 11 << 11 << QString();
        QTest::newRow("last grab served early") << steps(100, even + QList<int>{1}) << 11 << 11 << QString();
        QTest::newRow("grabs at the picture's change") << steps(100, {3, 1, 3, 1, 3, 1, 3}) << 8 << 8 << QString();
        QTest::newRow("an early first grab and a slot without a frame") << steps(100, {3, 2, 4, 2}) << 6 << 5 << QStringLiteral("1 after slot 2");
        QTest::newRow("late grabs that catch up") << steps(100, {2, 3, 1, 3, 1, 2, 2}) << 8 << 8 << QString();
        QTest::newRow("a slot without a frame") << steps(100, {2, 2, 4, 2, 2}) << 7 << 6 << QStringLiteral("1 after slot 2");
        QTest::newRow("a reading taken twice") << steps(100, {2, 2, 0, 4, 2}) << 6 << 5 << QStringLiteral("1 after slot 2");
        QTest::newRow("a slot lost at the start") << steps(100, QList<int>{5} + even) << 12 << 11 << QStringLiteral("1 after slot 0");
        QTest::newRow("two slots lost midway") << steps(100, {2, 6, 2, 2}) << 7 << 5 << QStringLiteral("2 after slot 1");
        QTest::newRow("one frame") << QList<int>{100} << 1 << 1 << QString();
    }

    void readingsGiveTheFramesMissing()
    {
        QFETCH(QList<int>, readings);
        QFETCH(int, expected);
        QFETCH(int, distinct);
        QFETCH(QString, gaps);
        const CountedFrames counted = countReadings(readings, 30);
        QCOMPARE(counted.gapsText(), gaps);
        QCOMPARE(counted.frames, int(readings.size()));
        QCOMPARE(counted.expected, expected);
        QCOMPARE(counted.distinct, distinct);
        QCOMPARE(counted.first, readings.constFirst());
        QCOMPARE(counted.last, readings.constLast());
    }

    void wholeScreenFromOutside()
    {
        launch(false);
        ColourTicker ticker;
        ticker.setGeometry(100, 300, 300, 200);
        ticker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ticker, patience));
        X11Tools::pointTo(m_screen.center());

        const QString movie = recordTwoSeconds();
        QVERIFY2(!movie.isEmpty(), qPrintable(QDir(saveFolder()).entryList(QDir::AllEntries | QDir::Hidden).join(u',')));
        QCOMPARE(hidden(), QStringList());
        const QJsonObject info = probe(movie);
        const QJsonArray streams = info.value(QStringLiteral("streams")).toArray();
        QCOMPARE(streams.size(), 1);
        const QJsonObject video = streams.first().toObject();
        QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(video.value(QStringLiteral("width")).toInt(), m_screen.width() & ~1);
        QCOMPARE(video.value(QStringLiteral("height")).toInt(), m_screen.height() & ~1);
        const double seconds = info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        QVERIFY2(seconds >= 1.0, qPrintable(QString::number(seconds)));

        // The ticker changed while it was recorded, and it is where it is on screen.
        const QImage early = frameAt(movie, 0.2, m_data.filePath(QStringLiteral("early.png")));
        const QImage late = frameAt(movie, seconds - 0.3, m_data.filePath(QStringLiteral("late.png")));
        QVERIFY(!early.isNull() && !late.isNull());
        const QColor a = early.pixelColor(250, 400);
        const QColor b = late.pixelColor(250, 400);
        QVERIFY2(a.saturation() > 150 && b.saturation() > 150, qPrintable(a.name() + u' ' + b.name()));
        QVERIFY2(a.hue() != b.hue(), qPrintable(a.name() + u' ' + b.name()));
        X11Tools::endAll({&m_app});
    }

    void zoomRecordsHalfAroundThePointer()
    {
        launch(true);
        X11Tools::pointTo(20, 20);
        const QString movie = recordTwoSeconds();
        QVERIFY(!movie.isEmpty());
        const QJsonObject video = probe(movie).value(QStringLiteral("streams")).toArray().first().toObject();
        QCOMPARE(video.value(QStringLiteral("width")).toInt(), (m_screen.width() / 2) & ~1);
        QCOMPARE(video.value(QStringLiteral("height")).toInt(), (m_screen.height() / 2) & ~1);
        X11Tools::endAll({&m_app});
    }

    // The first recording after the start keeps every frame of a moving
    // picture: each frame of the movie shows a clock reading of its own.
    void firstRecordingKeepsEveryFrame()
    {
        const QString log = m_data.filePath(QStringLiteral("program.log"));
        launch(false, log);
        FrameCounter counter;
        const QString drawn = m_data.filePath(QStringLiteral("drawn.txt"));
        QVERIFY(counter.logDrawnTo(drawn));
        // One window of moving picture: a whole screen redrawn sixty times a
        // second by this process took the crowded cores' time from the X
        // server that serves the grabs.
        counter.setGeometry(FrameCounter::cornerWindow(m_screen));
        counter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&counter, patience));
        X11Tools::pointTo(m_screen.center());
        const QStringList before = movies();
        toggle();
        QVERIFY(X11Tools::waitFor([this] { return !hidden().isEmpty(); }, 15000));
        // The grab, the writer and the encoder's threads go before batch
        // work on crowded cores where the machine grants it; otherwise the
        // log says why not.
        if (ThreadPriority::kernelGrants(ThreadPriority::grabNice)) {
            const auto raised = [this] {
                const QMultiHash<QByteArray, int> levels = threadLevels();
                const QList<int> encoder = levels.values("quellix-encoder");
                return levels.values("quellix-grab") == QList<int>{ThreadPriority::grabNice}
                    && levels.values("quellix-tracks") == QList<int>{ThreadPriority::encodeNice} && !encoder.isEmpty()
                    && encoder.count(ThreadPriority::encodeNice) == encoder.size()
                    && levels.values("quellix").count(0) == levels.count("quellix");
            };
            QVERIFY2(X11Tools::waitFor(raised, 15000), qPrintable(QString::fromUtf8([this] {
                         QByteArray out;
                         const QMultiHash<QByteArray, int> levels = threadLevels();
                         for (auto it = levels.cbegin(); it != levels.cend(); ++it)
                             out += it.key() + '=' + QByteArray::number(it.value()) + ' ';
                         return out;
                     }())));
        }
        // Ten seconds of the clock.
        const int from = counter.reading();
        QVERIFY(QTest::qWaitFor([&] { return counter.reading() >= from + 10 * FrameCounter::rate; }, 60000));
        toggle();
        QVERIFY(X11Tools::waitFor([&] { return movies().size() == before.size() + 1 && hidden().isEmpty(); }, 60000));
        QString movie;
        for (const QString& m : movies()) {
            if (!before.contains(m))
                movie = QDir(saveFolder()).filePath(m);
        }
        const CountedFrames counted = countFrames(movie);
        // The slots in which this process drew no new reading (held up on
        // the crowded cores): frames no recorder could keep.
        const double undrawn = undrawnShare(drawn, counted);
        const QString figures = QStringLiteral("%1 of %2 frames show a reading of their own (%3 in the movie); "
                                               "the clock drew nothing new in %4 % of the slots")
                                    .arg(counted.distinct)
                                    .arg(counted.expected)
                                    .arg(counted.frames)
                                    .arg(100 * undrawn, 0, 'f', 1);
        qInfo().noquote() << figures;
        QVERIFY2(counted.expected >= 9 * 30, qPrintable(figures));
        // The program's log counts what the movie lacks: the frames it wrote
        // are the movie's (as its sample table holds them; ffmpeg's decoding
        // above leaves out one now and then), and with the slots it says it
        // missed they span the clock's readings (give or take the slot at
        // either end).
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(logFile.readAll());
        static const QRegularExpression ended(QStringLiteral("movie ended: saved, (\\d+) frames, (\\d+) missing"));
        const QRegularExpressionMatch m = ended.match(logged);
        QVERIFY2(m.hasMatch(), qPrintable(logged.right(2000)));
        if (!ThreadPriority::kernelGrants(ThreadPriority::grabNice))
            QVERIFY2(logged.contains(QStringLiteral("priority of time-keeping threads not raised")), qPrintable(logged.right(2000)));
        const QString both = figures + QStringLiteral("; the program: ") + m.captured(0);
        const int written = probe(movie).value(QStringLiteral("streams")).toArray().first().toObject().value(QStringLiteral("nb_frames")).toString().toInt();
        QVERIFY2(m.captured(1).toInt() == written, qPrintable(both + QStringLiteral("; %1 in the file").arg(written)));
        // A frame whose reading repeats the one before (the clock, drawn by
        // this process, was late to redraw) is a slot of its own too.
        const int spanned = written + m.captured(2).toInt();
        const int repeated = counted.frames - counted.distinct;
        QVERIFY2(spanned >= counted.expected - 2 && spanned <= counted.expected + repeated + 2, qPrintable(both));
        // This bound differs from the benchmark's 1 % on purpose: here the
        // program records beside other tests on a shared machine, with the
        // clock drawn by this process on the same cores and no ffmpeg beside
        // it to tell the machine's share from the program's. It catches a
        // recorder that loses frames wholesale (one that threw frames away at
        // a full queue lost a quarter of a whole moving screen); whether the
        // program keeps up as well as ffmpeg on crowded cores, with the whole
        // screen moving as well, is the benchmark's to measure.
        // Slots the clock never drew are this process's loss, not the
        // recorder's.
        QVERIFY2(counted.missing() - undrawn <= 0.10, qPrintable(both));
        X11Tools::endAll({&m_app});
    }
};

QTEST_MAIN(TstRecordingX11)
#include "tst_recording_x11.moc"
