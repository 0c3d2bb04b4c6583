// The simple recorder's state and outcomes with a fake stream: what starts,
// what the user is told, and which late reports still count.

#include "features/capture/screen_recorder.h"
#include "queued_before.h"
#include "support/patience.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct FakeStream final : ScreenRecorder::Stream {
    explicit FakeStream(int* stops, QString reason = {}, bool asks = false)
        : m_stops(stops), m_reason(std::move(reason)), m_asks(asks)
    {
    }
    void stop() override { ++*m_stops; }
    QString endReason() const override { return m_reason; }
    bool waitsForDesktop() const override { return m_asks; }
    int* m_stops;
    QString m_reason;
    bool m_asks;
};

struct Opening {
    ScreenRecorder::StreamRequest request;
    ScreenRecorder::StreamEvents events;
    ScreenRecorder::Ready ready;
};

} // namespace

class TstScreenRecorder final : public QObject, public ScreenRecorder::Environment {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<Opening> m_openings;
    QList<Toast> m_toasts;
    QStringList m_revealed;
    bool m_fileManager = true;
    QStringList m_gifAsked;
    std::function<void(std::optional<QString>)> m_gifDone;
    int m_stops = 0;
    int m_closes = 0;
    bool m_available = true;
    bool m_zoom = false;
    bool m_islandOpen = false;
    QPoint m_pointer{100, 100};
    QList<QRect> m_displays{QRect(0, 0, 1366, 768)};

    ScreenRecorder::Environment& environment() { return *this; }
    bool available() const override { return m_available; }
    QString unavailableReason() const override { return QStringLiteral("Bildschirmaufnahmen brauchen eine X11-Sitzung."); }
    QPoint pointer() const override { return m_pointer; }
    QList<QRect> displays() const override { return m_displays; }
    void openStream(const ScreenRecorder::StreamRequest& r, ScreenRecorder::StreamEvents e,
                    ScreenRecorder::Ready ready) override
    {
        m_openings.append({r, std::move(e), std::move(ready)});
    }
    QString folder() const override { return m_dir.filePath(QStringLiteral("Ablage")); }
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)); }
    bool zoom() const override { return m_zoom; }
    bool islandOpen() const override { return m_islandOpen; }
    void closeIsland() override
    {
        ++m_closes;
        m_islandOpen = false;
    }
    void toast(const Toast& t, double) override { m_toasts.append(t); }
    void reveal(const QString& p, std::function<void(bool)> done) override
    {
        m_revealed.append(p);
        done(m_fileManager);
    }
    void exportGIF(const QString& movie, std::function<void(std::optional<QString>)> done) override
    {
        m_gifAsked.append(movie);
        m_gifDone = std::move(done);
    }
    int islandDelayMilliseconds() const override { return 10; }

    QStringList texts() const
    {
        QStringList t;
        for (const Toast& toast : m_toasts)
            t.append(toast.text);
        return t;
    }
    /// Starts a recording and lets the fake stream come up.
    void record(ScreenRecorder& r)
    {
        const qsizetype before = m_openings.size();
        r.start();
        QCOMPARE(m_openings.size(), before + 1);
        m_openings.last().ready(std::make_unique<FakeStream>(&m_stops));
        QVERIFY(r.isRecording());
    }
    static MovieWriter::Outcome saved(const QString& path) { return {true, path, {}, 60, 0}; }
    static MovieWriter::Outcome broken() { return {false, {}, QStringLiteral("Kein Speicherplatz mehr frei."), 3, 0}; }

private Q_SLOTS:
    void init()
    {
        m_openings.clear();
        m_toasts.clear();
        m_revealed.clear();
        m_fileManager = true;
        m_gifAsked.clear();
        m_gifDone = {};
        m_stops = m_closes = 0;
        m_available = true;
        m_zoom = m_islandOpen = false;
        m_pointer = QPoint(100, 100);
        m_displays = {QRect(0, 0, 1366, 768)};
    }

    void recordStopAndSave()
    {
        ScreenRecorder r(environment());
        QSignalSpy recording(&r, &ScreenRecorder::isRecordingChanged);
        record(r);
        const ScreenRecorder::StreamRequest& asked = m_openings.first().request;
        QCOMPARE(asked.region, QRect(0, 0, 1366, 768));
        QCOMPARE(asked.fps, 30);
        QCOMPARE(asked.file, m_dir.filePath(QStringLiteral("Ablage/Bildschirmaufnahme 2025-03-07 um 14.05.09.mov")));
        QVERIFY(r.started().isValid());
        QCOMPARE(texts(), QStringList{QStringLiteral("Aufnahme läuft")});
        QVERIFY(m_toasts.last().warm);

        r.stop();
        QCOMPARE(m_stops, 1);
        QVERIFY(!r.isRecording());
        QVERIFY(!r.started().isValid());
        QCOMPARE(recording.size(), 2);
        r.stop(); // idle: nothing
        QCOMPARE(m_stops, 1);
        QCOMPARE(m_toasts.size(), 1);

        // The movie may land under another free name than planned.
        const QString final = m_dir.filePath(QStringLiteral("Ablage/Bildschirmaufnahme 2025-03-07 um 14.05.09 2.mov"));
        m_openings.first().events.finished(saved(final));
        QTRY_COMPARE_WITH_TIMEOUT(r.lastURL(), final, patience);
        QCOMPARE(m_toasts.last().text, QStringLiteral("Aufnahme in Ablage gesichert"));
        QVERIFY(!m_toasts.last().warm);
        QCOMPARE(m_revealed, QStringList{final});
        QCOMPARE(m_toasts.size(), 2);
        // A second report of the same output changes nothing.
        m_openings.first().events.finished(broken());
        QVERIFY(queuedBeforeRan());
        QCOMPARE(m_toasts.size(), 2);
    }

    void withoutAFileManagerTheNoticeSaysWhereTheMovieLies()
    {
        // The file manager's own failure would be all the user reads.
        m_fileManager = false;
        ScreenRecorder r(environment());
        record(r);
        r.stop();
        const QString movie = QDir::homePath() + QStringLiteral("/Videos/Bildschirmaufnahme 2025-03-07 um 14.05.09.mov");
        m_openings.first().events.finished(saved(movie));
        QTRY_COMPARE_WITH_TIMEOUT(r.lastURL(), movie, patience);
        QCOMPARE(m_toasts.last().text,
                 QStringLiteral("Aufnahme gesichert: ~/Videos/Bildschirmaufnahme 2025-03-07 um 14.05.09.mov (kein Dateimanager zum Zeigen)"));
        QVERIFY(!m_toasts.last().warm);

        r.exportLastGIF();
        m_gifDone(QStringLiteral("/srv/filme/a.gif"));
        QCOMPARE(m_toasts.last().text, QStringLiteral("GIF gesichert: /srv/filme/a.gif (kein Dateimanager zum Zeigen)"));
    }

    void region_data()
    {
        QTest::addColumn<QList<QRect>>("displays");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("zoom");
        QTest::addColumn<QRect>("region");
        const QList<QRect> two{QRect(0, 0, 1366, 768), QRect(1366, 0, 1920, 1080)};
        QTest::newRow("whole display under the pointer") << two << QPoint(2000, 500) << false << QRect(1366, 0, 1920, 1080);
        QTest::newRow("zoom: half around the pointer, odd width even")
            << two << QPoint(683, 384) << true << QRect(341, 192, 682, 384);
        QTest::newRow("zoom near the corner of the second display")
            << two << QPoint(3280, 1070) << true << QRect(1366 + 960, 540, 960, 540);
        QTest::newRow("pointer on no display: the first, without zoom")
            << two << QPoint(5000, 5000) << true << QRect(0, 0, 1366, 768);
        QTest::newRow("odd full size rounds down to even")
            << QList<QRect>{QRect(0, 0, 1025, 767)} << QPoint(1, 1) << false << QRect(0, 0, 1024, 766);
    }
    void region()
    {
        QFETCH(QList<QRect>, displays);
        QFETCH(QPoint, pointer);
        QFETCH(bool, zoom);
        QFETCH(QRect, region);
        m_displays = displays;
        m_pointer = pointer;
        m_zoom = zoom;
        ScreenRecorder r(environment());
        r.start();
        QCOMPARE(m_openings.size(), 1);
        QCOMPARE(m_openings.first().request.region, region);
    }

    void startsOnceWhilePreparing()
    {
        ScreenRecorder r(environment());
        r.start();
        r.start();
        r.toggle(); // decided later: still starting, so it neither stops nor restarts
        QVERIFY(queuedBeforeRan());
        QCOMPARE(m_openings.size(), 1);
        QVERIFY(r.isStarting());
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops));
        QVERIFY(r.isRecording());
        QCOMPARE(texts(), QStringList{QStringLiteral("Aufnahme läuft")});
        r.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        QCOMPARE(m_stops, 1);
    }

    void startFailures()
    {
        ScreenRecorder r(environment());
        r.start();
        m_openings.first().ready(nullptr);
        QVERIFY(!r.isRecording());
        QVERIFY(!r.isStarting());
        QCOMPARE(texts(), QStringList{QStringLiteral("Aufnahme liess sich nicht starten")});
        // The failed start's writer reports its end: nothing is left of the attempt.
        m_openings.first().events.finished(broken());
        QVERIFY(queuedBeforeRan());
        QCOMPARE(m_toasts.size(), 1);

        m_displays.clear();
        r.start();
        QCOMPARE(m_openings.size(), 1);
        QCOMPARE(m_toasts.last().text, QStringLiteral("Aufnahme liess sich nicht starten"));

        m_available = false;
        r.start();
        QCOMPARE(m_toasts.last().text, QStringLiteral("Bildschirmaufnahmen brauchen eine X11-Sitzung."));
        QCOMPARE(m_toasts.last().symbol, QStringLiteral("lock.shield"));
        QVERIFY(!r.isStarting());
        QCOMPARE(m_openings.size(), 1);
    }

    void islandClosesFirst()
    {
        m_islandOpen = true;
        ScreenRecorder r(environment());
        r.start();
        QCOMPARE(m_closes, 1);
        QCOMPARE(m_openings.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);
    }

    void failedOutputEndsItsRecordingOnly()
    {
        ScreenRecorder r(environment());
        record(r);
        m_openings.at(0).events.finished(broken());
        QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        QCOMPARE(m_stops, 1);
        QCOMPARE(m_toasts.last().text, QStringLiteral("Aufnahme fehlgeschlagen"));
        QVERIFY(r.lastURL().isEmpty());

        // An older output failing late leaves the running recording alone.
        record(r);
        r.stop();
        record(r);
        m_openings.at(1).events.finished(broken());
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts.last().text, QStringLiteral("Aufnahme fehlgeschlagen"), patience);
        QVERIFY(r.isRecording());
        QCOMPARE(m_stops, 2);
    }

    void sourceEndingStopsAndStillSaves()
    {
        ScreenRecorder r(environment());
        record(r);
        const qsizetype toasts = m_toasts.size();
        m_openings.first().events.stopped();
        QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        QCOMPARE(m_stops, 1);
        QCOMPARE(m_toasts.size(), toasts);
        m_openings.first().events.finished(saved(QStringLiteral("/x/Ablage/a.mov")));
        QTRY_COMPARE_WITH_TIMEOUT(r.lastURL(), QStringLiteral("/x/Ablage/a.mov"), patience);
    }

    void aRefusedScreenSaysWhy()
    {
        ScreenRecorder r(environment());
        r.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops, QStringLiteral("Die Bildschirmfreigabe wurde abgelehnt.")));
        QVERIFY(r.isRecording());
        m_openings.first().events.stopped();
        QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        // The empty movie's failure names the refusal, not a bare failure.
        m_openings.first().events.finished({false, {}, QStringLiteral("Keine vollständigen Videobilder empfangen."), 0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts.last().text, QStringLiteral("Die Bildschirmfreigabe wurde abgelehnt."), patience);
        QVERIFY(r.lastURL().isEmpty());
    }

    void aSharedScreenIsWaitedFor_data()
    {
        QTest::addColumn<QString>("end"); // how the wait ends
        QTest::addColumn<QString>("told"); // the last notice
        QTest::addColumn<bool>("records");
        QTest::newRow("shared") << QStringLiteral("picture") << QStringLiteral("Aufnahme läuft") << true;
        // The portal's own failure (no source, no format it can hand out).
        const QString none = QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen "
                                            "Bildschirm oder kein Bildformat, das es liefern kann.");
        QTest::newRow("no format") << QStringLiteral("portal") << none << false;
        QTest::newRow("given up") << QStringLiteral("toggle") << QStringLiteral("Aufnahme abgebrochen") << false;
    }

    void aSharedScreenIsWaitedFor()
    {
        // A desktop that asks first (the portal's screen cast): until the
        // first picture the recording is only prepared, never said to run.
        QFETCH(QString, end);
        QFETCH(QString, told);
        QFETCH(bool, records);
        const QString none = QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen "
                                            "Bildschirm oder kein Bildformat, das es liefern kann.");
        ScreenRecorder r(environment());
        QSignalSpy recording(&r, &ScreenRecorder::isRecordingChanged);
        r.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_openings.size(), 1, patience);
        m_openings.first().ready(std::make_unique<FakeStream>(&m_stops, end == u"portal" ? none : QString(), true));
        QVERIFY(!r.isRecording());
        QVERIFY(r.isStarting());
        QVERIFY(r.isWaitingForDesktop());
        QVERIFY(recording.isEmpty());
        QVERIFY(!r.started().isValid());
        QCOMPARE(texts(), QStringList{QStringLiteral("Aufnahme wird vorbereitet: Der Desktop muss den Bildschirm erst freigeben.")});
        QVERIFY(!m_toasts.last().warm);
        if (end == u"picture") {
            m_openings.first().events.began();
        } else if (end == u"portal") {
            m_openings.first().events.stopped();
        } else {
            r.toggle();
        }
        if (!records) {
            QTRY_COMPARE_WITH_TIMEOUT(m_stops, 1, patience);
            m_openings.first().events.finished({false, {}, QStringLiteral("Keine vollständigen Videobilder empfangen."), 0, 0});
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts.last().text, told, patience);
        QCOMPARE(r.isRecording(), records);
        QCOMPARE(r.started().isValid(), records);
        QVERIFY(!r.isStarting());
        QVERIFY(!r.isWaitingForDesktop());
        QCOMPARE(recording.size(), records ? 1 : 0);
        // A picture arriving late changes nothing once the start was given up.
        m_openings.first().events.began();
        QTest::qWait(20);
        QCOMPARE(r.isRecording(), records);
        if (records) {
            r.toggle();
            QTRY_VERIFY_WITH_TIMEOUT(!r.isRecording(), patience);
        }
    }

    void gifOfTheLastRecording()
    {
        ScreenRecorder r(environment());
        r.exportLastGIF(); // no recording yet
        QVERIFY(m_gifAsked.isEmpty());
        QVERIFY(!r.exportingGIF());
        record(r);
        r.stop();
        m_openings.first().events.finished(saved(QStringLiteral("/x/Ablage/a.mov")));
        QTRY_VERIFY_WITH_TIMEOUT(!r.lastURL().isEmpty(), patience);
        const qsizetype toasts = m_toasts.size();

        r.exportLastGIF();
        r.exportLastGIF();
        QCOMPARE(m_gifAsked, QStringList{QStringLiteral("/x/Ablage/a.mov")});
        QVERIFY(r.exportingGIF());
        m_gifDone(QStringLiteral("/x/Ablage/a.gif"));
        QVERIFY(!r.exportingGIF());
        QCOMPARE(m_toasts.last().text, QStringLiteral("GIF in Ablage gesichert"));
        QCOMPARE(m_revealed.last(), QStringLiteral("/x/Ablage/a.gif"));

        r.exportLastGIF();
        m_gifDone(std::nullopt);
        QCOMPARE(m_toasts.last().text, QStringLiteral("GIF liess sich nicht erzeugen"));
        QVERIFY(m_toasts.last().warm);
        QCOMPARE(m_toasts.size(), toasts + 2);
        QVERIFY(!r.exportingGIF());
    }
};

QTEST_MAIN(TstScreenRecorder)
#include "tst_screen_recorder.moc"
