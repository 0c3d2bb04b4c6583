// A meeting written down by the real program on its own X server and a
// private sound server: the microphone speaks German (espeak-ng into a null
// sink whose monitor is the default source), the computer plays a tone into
// the default sink, and a scripted recogniser answers both. "Mitschreiben"
// and "Beenden" on the island's meeting tile save a file with "Ich:" and
// "Andere:" lines; "Zeigen" reaches the file manager on the session bus; a
// meeting cut short by kill -9 is saved at the next start.

#include "../island/island_on_screen.h"
#include "kit/tile_kind.h"
#include "support/private_pulse.h"
#include "support/vosk_script.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>

using namespace IslandOnScreen;
using X11Tools::waitFor;

namespace {

/// Text in the island's warm colour (messages, the running time), not
/// the accent of the main button.
bool warm(QRgb p) { return qRed(p) > 150 && qRed(p) - qGreen(p) > 60 && qBlue(p) < 100; }

/// Stands in for the desktop's file manager.
class FileManagerStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
    void ShowFolders(const QStringList& uris, const QString&) { shown += uris; }
};

} // namespace

class TstMeetingX11 final : public QObject, private TilePages {
    Q_OBJECT
    PrivatePulse pulse;
    VoskScript engine;
    Program program;
    QProcess zoom;
    FileManagerStandIn fileManager;
    /// With the meeting tile the only one, the tools page follows the start page.
    static constexpr int toolsPage = 2;

    QString folder() const
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("Quellix Besprechungen"));
    }
    QStringList transcripts() const { return QDir(folder()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name); }
    /// The file saved last.
    /// How often the words spoken into the meeting stand in the running
    /// meeting's recovery file: once per side that was heard.
    int heardSoFar() const
    {
        const QDir recovery(program.appData(QStringLiteral("meetings")));
        const QStringList files = recovery.entryList(QDir::Files);
        if (files.isEmpty())
            return 0;
        QFile f(recovery.filePath(files.first()));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Guten Morgen zusammen")) : 0;
    }
    QString newest() const
    {
        const QStringList byTime = QDir(folder()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Time);
        return byTime.isEmpty() ? QString() : byTime.first();
    }
    QString transcript(const QString& name) const
    {
        QFile f(QDir(folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    /// Warm pixels between the header and the buttons (the message), or in
    /// the header (the running time).
    int warmPixels(const QRect& card, bool header = false) const
    {
        const QImage shot = grab();
        int n = 0;
        const int top = header ? card.top() + 4 : card.top() + 26;
        const int bottom = header ? card.top() + 26 : card.bottom() - 40;
        for (int y = top; y < bottom; ++y)
            for (int x = card.left() + 8; x < card.right() - 8; ++x)
                n += warm(shot.pixel(x, y)) ? 1 : 0;
        return n;
    }
    /// The tile's picture, kept and written to tests/data/meeting when
    /// QUELLIX_UPDATE_REFERENCE=1.
    void picture(const QRect& card, const char* name) const
    {
        const QImage shot = settled([this] { return grab(); }).copy(card);
        keep(shot, name);
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            shot.save(QStringLiteral(QUELLIX_TEST_DATA "/meeting/") + QLatin1String(name));
    }
    QRect tile()
    {
        const QList<QRect> shown = openPage(toolsPage);
        if (shown.size() != 1)
            qWarning() << describe(shown);
        return shown.size() == 1 ? shown.first() : QRect();
    }
    /// The main button at the card's foot ("Mitschreiben", "Beenden").
    void pressMain(const QRect& card) { clickAt(onScreen(QPoint(card.left() + 40, card.bottom() - 24))); }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("needs espeak-ng (scripts/install-deps.sh)");
        if (const QString why = pulse.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("needs a D-Bus session bus");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        screen = QGuiApplication::primaryScreen()->geometry();

        QCOMPARE(pulse.speakIntoMicrophone(QStringLiteral("Guten Morgen zusammen")), QString());
        pulse.play(QStringLiteral("Anruf"));
        QCOMPARE(engine.start({QStringLiteral("--after"), QStringLiteral("6400"), QStringLiteral("partial:Guten"),
                               QStringLiteral("text:Guten Morgen zusammen")}),
                 QString());

        // A meeting application runs: an executable named as Zoom's.
        const QString bin = program.data.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), bin + QStringLiteral("/zoom")));
        zoom.start(bin + QStringLiteral("/zoom"), {QStringLiteral("600")});
        QVERIFY(zoom.waitForStarted());

        program.env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
        QVERIFY(startWithTiles(program, Tiles::rawValues(TileSet{TileKind::meeting}),
                               {{QStringLiteral("voice.engine"), engine.url().toString()}}));
    }
    void cleanupTestCase()
    {
        program.stop();
        X11Tools::endAll({&zoom});
    }

    void writesDownBothSidesAndShowsTheFile()
    {
        const QRect card = tile();
        QVERIFY(card.isValid());
        QVERIFY2(card.width() > 230 && card.width() <= 248, qPrintable(describe({card})));
        picture(card, "meeting_offer.png");
        QCOMPARE(warmPixels(card), 0);

        pressMain(card);
        // Both sources heard: the engine settles on the words of each.
        QVERIFY2(waitFor([&] { return warmPixels(card, true) > 10; }, patience), "no running time in the header");
        QVERIFY2(waitFor([this] { return heardSoFar() >= 2; }, patience), "the words of both sides never came");
        picture(card, "meeting_running.png");
        pressMain(card);
        QVERIFY(waitFor([this] { return transcripts().size() == 1; }, patience));
        const QString text = transcript(transcripts().first());
        QVERIFY2(text.startsWith(QStringLiteral("# Besprechung\n\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("] Ich: Guten Morgen zusammen\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("] Andere: Guten Morgen zusammen\n")), qPrintable(text));
        QVERIFY(waitFor([&] { return warmPixels(card) > 10; }, patience));
        picture(card, "meeting_saved.png");

        // "Zeigen" beside the main button.
        clickAt(onScreen(QPoint(card.left() + 128, card.bottom() - 24)));
        QVERIFY(waitFor([this] { return !fileManager.shown.isEmpty(); }, patience));
        QCOMPARE(fileManager.shown,
                 QStringList{QString::fromLatin1(QUrl::fromLocalFile(QDir(folder()).filePath(transcripts().first())).toEncoded())});
    }

    void aMeetingCutShortIsSavedAtTheNextStart()
    {
        const QRect card = tile();
        QVERIFY(card.isValid());
        pressMain(card);
        // Written lines are on disk before the meeting ends.
        const QString recovery = program.appData(QStringLiteral("meetings"));
        QVERIFY(waitFor([this] { return heardSoFar() >= 1; }, patience));
        ::kill(pid_t(program.app.processId()), SIGKILL);
        program.app.waitForFinished(3000);
        QCOMPARE(transcripts().size(), 1);

        QVERIFY(program.start());
        QVERIFY(waitFor([this] { return transcripts().size() == 2; }, patience));
        QVERIFY(transcript(newest()).contains(QStringLiteral("Guten Morgen zusammen")));
        QVERIFY(QDir(recovery).entryList(QDir::Files).isEmpty());
        const QRect again = tile();
        QVERIFY(again.isValid());
        // The tile says what happened.
        QVERIFY(waitFor([&] { return warmPixels(again) > 10; }, patience));
    }

    void quittingDuringAMeetingSavesIt()
    {
        const QRect card = tile();
        QVERIFY(card.isValid());
        const qsizetype before = transcripts().size();
        pressMain(card);
        const QString recovery = program.appData(QStringLiteral("meetings"));
        QVERIFY(waitFor([this] { return heardSoFar() >= 1; }, patience));
        program.stop();
        QCOMPARE(transcripts().size(), before + 1);
        QVERIFY(transcript(newest()).contains(QStringLiteral("Ich: Guten Morgen zusammen")));
        QVERIFY(QDir(recovery).entryList(QDir::Files).isEmpty());
        QVERIFY(program.start());
    }

    void aFolderThatCannotBeWrittenLosesNothing()
    {
        // Where the folder should be there is a file.
        QVERIFY(QDir(folder()).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(folder()).path()));
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QRect card = tile();
        QVERIFY(card.isValid());
        pressMain(card);
        QVERIFY(waitFor([this] { return heardSoFar() >= 1; }, patience));
        pressMain(card);
        QVERIFY(waitFor([&] { return warmPixels(card) > 10; }, patience));
        const QString recovery = program.appData(QStringLiteral("meetings"));
        QVERIFY(waitFor([&] { return QDir(recovery).entryList(QDir::Files).size() == 1; }, patience));
        QFile::remove(folder());
    }
};

QTEST_MAIN(TstMeetingX11)
#include "tst_meeting_x11.moc"
