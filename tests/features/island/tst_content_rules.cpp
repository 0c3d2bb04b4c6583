#include "features/agent/rules/agent_card_rules.h"
#include "kit/token_usage.h"
#include "features/island/rules/island_content.h"
#include "features/island/rules/tile_arrange.h"
#include "features/island/rules/wing_rules.h"
#include "kit/clock_format.h"

#include <QTest>
#include <QTimeZone>

using namespace IslandContent;
using Status = AgentSession::Status;

class TestContentRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void precedence_data();
    void precedence();
    void metrics_data();
    void metrics();
    void sizeWrites();
    void band();
    void dateLabels();
    void dropZoneRules();
    void clockFormat_data();
    void clockFormat();
    void leftWing_data();
    void leftWing();
    void rightWing_data();
    void rightWing();
    void wingLayoutAndKey();
    void downloadPercent();
    void progressLine_data();
    void progressLine();
    void marks();
    void choices();
    void answersAndOffer();
    void cardTexts();
    void agentPage();
    void arrangeMove_data();
    void arrangeMove();
    void arrangeStepAndDrop();
};

void TestContentRules::precedence_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("expected");
    // d=dragging a=agent r=reminder s=screenshot v=assistant visible m=assistant module z=zeru
    QTest::newRow("nothing") << "" << int(Main::page);
    QTest::newRow("drag beats request") << "da" << int(Main::dropZones);
    QTest::newRow("request beats reminder") << "ar" << int(Main::agentRequest);
    QTest::newRow("reminder beats screenshot") << "rsvmz" << int(Main::reminder);
    QTest::newRow("screenshot beats assistant") << "svmz" << int(Main::screenshot);
    QTest::newRow("assistant needs module") << "vz" << int(Main::zeru);
    QTest::newRow("assistant with module") << "vm" << int(Main::assistant);
    QTest::newRow("module alone") << "m" << int(Main::page);
}

void TestContentRules::precedence()
{
    QFETCH(QString, flags);
    QFETCH(int, expected);
    Inputs in;
    in.dragging = flags.contains(u'd');
    in.agentPending = flags.contains(u'a');
    in.reminderDue = flags.contains(u'r');
    in.screenshot = flags.contains(u's');
    in.assistantVisible = flags.contains(u'v');
    in.assistantModule = flags.contains(u'm');
    in.zeruFiles = flags.contains(u'z');
    QCOMPARE(int(choose(in)), expected);
    QCOMPARE(showsPages(in), expected == int(Main::page));
    QCOMPARE(openWidth(showsPages(in)), expected == int(Main::page) ? 648 : 520);
}

void TestContentRules::metrics_data()
{
    QTest::addColumn<double>("notch");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("attention");
    QTest::addColumn<int>("shoulderPoints");
    QTest::addColumn<int>("radius");
    QTest::newRow("open 32 limited") << 32.0 << true << false << 12 << 24;
    QTest::newRow("closed 32 attention") << 32.0 << false << true << 7 << 10;
    QTest::newRow("closed 32 quiet") << 32.0 << false << false << 0 << 10;
    QTest::newRow("open 25 half rounds up") << 25.0 << true << false << 10 << 24;
    QTest::newRow("closed 25") << 25.0 << false << true << 6 << 8;
}

void TestContentRules::metrics()
{
    QFETCH(double, notch);
    QFETCH(bool, open);
    QFETCH(bool, attention);
    QFETCH(int, shoulderPoints);
    QFETCH(int, radius);
    QCOMPARE(shoulder(open, notch, attention), shoulderPoints);
    QCOMPARE(bottomRadius(open, notch), radius);
}

void TestContentRules::sizeWrites()
{
    QVERIFY(!sizeWorthWriting({648, 200}, {648.5, 200.5}));
    QVERIFY(!sizeWorthWriting({648, 200}, {649, 201}));
    QVERIFY(sizeWorthWriting({648, 200}, {648, 201.5}));
    QVERIFY(sizeWorthWriting({648, 200}, {520, 200}));
}

void TestContentRules::band()
{
    QCOMPARE(bandHeight(24), 32.0);
    QCOMPARE(bandHeight(38), 38.0);
    QCOMPARE(minTabWidth(180, 7), 25);
    QCOMPARE(minTabWidth(180, 3), 28);
    QCOMPARE(minTabWidth(12, 7), 18);
    QCOMPARE(minTabWidth(-40, 0), 18);
    const QStringList pages = {"today", "home", "claude", "files", "ai"};
    QCOMPARE(pageForDigit(3, pages), std::optional<QString>("claude"));
    QCOMPARE(pageForDigit(6, pages), std::nullopt);
    QCOMPARE(pageForDigit(0, pages), std::nullopt);
    QCOMPARE(shortTitle("downloads"), QString("Laden"));
    QCOMPARE(shortTitle("assistant"), QString("Fragen"));
    QCOMPARE(shortTitle("nowhere"), QString());
}

void TestContentRules::dateLabels()
{
    const QDate day(2026, 12, 15);
    const DateLabel de = dateLabel(day, QLocale(QLocale::German, QLocale::Switzerland));
    QVERIFY2(de.text.contains("15."), qPrintable(de.text));
    QCOMPARE(de.addsDot, !de.text.endsWith('.'));
    const DateLabel en = dateLabel(day, QLocale(QLocale::English, QLocale::UnitedKingdom));
    QVERIFY2(!en.text.endsWith('.'), qPrintable(en.text));
    QVERIFY(en.addsDot);
}

void TestContentRules::dropZoneRules()
{
    QCOMPARE(dropZones(false, true, false).size(), 1);
    QCOMPARE(dropZones(false, true, false).first().title, QString("Ablegen"));
    // Without a shelf to keep them the files are offered no shelf zone.
    QCOMPARE(dropZones(false, false, true).size(), 1);
    QCOMPARE(dropZones(false, false, true).first().title, QString("An Claude"));
    QVERIFY(dropZones(false, false, false).isEmpty());
    const auto all = dropZones(true, true, true);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).subtitle, QString("Zeru: Format wählen"));
    QCOMPARE(all.at(2).title, QString("An Claude"));
    QCOMPARE(shelfToastText(3), QString("3 in der Ablage"));

    const QList<QUrl> mixed = {QUrl::fromLocalFile("/tmp/a.png"), QUrl("https://example.org/x"), QUrl(),
                               QUrl("file:relative"), QUrl::fromLocalFile("/tmp/b c.txt")};
    QCOMPARE(droppedFiles(mixed), (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.txt")}));
    QCOMPARE(clipboardEmptyText(""), QString("Noch nichts kopiert."));
    QCOMPARE(clipboardEmptyText("  "), QString("Nichts gefunden."));
    // A session whose clipboard the history cannot see says so, never that
    // nothing was copied; a search still finds nothing.
    const QString unseen = "Der Verlauf der Zwischenablage braucht eine X11-Sitzung oder einen Desktop, der die Zwischenablage "
                           "beobachten lässt (etwa sway oder KDE).";
    QCOMPARE(clipboardEmptyText("", unseen), unseen);
    QCOMPARE(clipboardEmptyText("a", unseen), QString("Nichts gefunden."));
    QCOMPARE(captureHelp("Fenster", std::nullopt), QString("Fenster"));
    QCOMPARE(captureHelp("Fenster", QString("Strg+Umschalt+2")), QString("Fenster (Strg+Umschalt+2)"));
}

void TestContentRules::clockFormat_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00";
    QTest::newRow("negative") << -12.0 << "0:00";
    QTest::newRow("rounds up") << 49.2 << "0:50";
    QTest::newRow("minute") << 60.0 << "1:00";
    QTest::newRow("hour") << 3600.0 << "1:00:00";
    QTest::newRow("long") << 3725.5 << "1:02:06";
    QTest::newRow("nan") << std::nan("") << "0:00";
}

void TestContentRules::clockFormat()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(Clock::format(seconds), text);
}

static WingRules::State wingState(const QString& flags)
{
    WingRules::State s;
    s.listening = flags.contains("voice");
    s.toast = flags.contains("toast");
    if (flags.contains("ask"))
        s.headline = Status::asking;
    else if (flags.contains("perm"))
        s.headline = Status::needsPermission;
    else if (flags.contains("work"))
        s.headline = Status::working;
    s.meetingSoon = flags.contains("soon");
    if (flags.contains("event"))
        s.nextMeeting = QDateTime(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
    s.downloadsModule = flags.contains("dlmod");
    if (flags.contains("dl"))
        s.downloads = {{WingRules::Download::State::loading, 0.5}};
    s.zeruBusy = flags.contains("zeru");
    s.playing = flags.contains("play");
    s.cover = flags.contains("cover");
    s.focusRunning = flags.contains("focus");
    s.timerRunning = flags.contains("timer");
    return s;
}

void TestContentRules::leftWing_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("expected");
    using L = WingRules::Left;
    QTest::newRow("voice over toast") << "voice toast" << int(L::voice);
    QTest::newRow("toast over question") << "toast ask" << int(L::toast);
    QTest::newRow("permission over meeting") << "perm soon" << int(L::agentAttention);
    QTest::newRow("download needs module") << "dl zeru" << int(L::zeru);
    QTest::newRow("download with module") << "dl dlmod work" << int(L::download);
    QTest::newRow("working over music") << "work play cover" << int(L::agentWorking);
    QTest::newRow("cover") << "play cover timer" << int(L::cover);
    QTest::newRow("music") << "play" << int(L::music);
    QTest::newRow("timer") << "focus" << int(L::timer);
    QTest::newRow("nothing") << "" << int(L::none);
}

void TestContentRules::leftWing()
{
    QFETCH(QString, flags);
    QFETCH(int, expected);
    QCOMPARE(int(WingRules::left(wingState(flags))), expected);
}

void TestContentRules::rightWing_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("expected");
    using R = WingRules::Right;
    QTest::newRow("toast wins while voice records") << "voice toast ask" << int(R::toast);
    QTest::newRow("question") << "ask soon event" << int(R::agentAttention);
    QTest::newRow("meeting needs an event") << "soon work" << int(R::agentWorking);
    QTest::newRow("meeting") << "soon event dl dlmod" << int(R::meeting);
    QTest::newRow("module off hides download") << "dl play" << int(R::equalizer);
    QTest::newRow("focus over timer") << "focus timer" << int(R::focus);
    QTest::newRow("timer") << "timer" << int(R::timer);
    QTest::newRow("nothing") << "voice" << int(R::none);
}

void TestContentRules::rightWing()
{
    QFETCH(QString, flags);
    QFETCH(int, expected);
    QCOMPARE(int(WingRules::right(wingState(flags))), expected);
}

void TestContentRules::wingLayoutAndKey()
{
    using WingRules::Layout;
    QCOMPARE(WingRules::layout(false, false, true, false, true), Layout::progress);
    QCOMPARE(WingRules::layout(false, false, true, true, true), Layout::wings);
    QCOMPARE(WingRules::layout(false, true, false, false, true), Layout::wings);
    QCOMPARE(WingRules::layout(false, false, false, true, false), Layout::nearArea);
    QCOMPARE(WingRules::layout(false, false, true, false, false), Layout::nothing);

    WingRules::KeyParts k;
    k.near = true;
    k.headline = Status::needsPermission;
    k.toastId = "0f8b4c3e-0000-4000-8000-000000000001";
    QCOMPARE(WingRules::wingKey(k),
             QString("true|false|false|needsPermission|false|false|false|0f8b4c3e-0000-4000-8000-000000000001|false"));
    QCOMPARE(WingRules::wingKey({}), QString("false|false|false||false|false|false||false"));

    QCOMPARE(WingRules::tickSeconds(false, false, false), 30);
    QCOMPARE(WingRules::tickSeconds(false, false, true), 1);
    QCOMPARE(WingRules::attentionText(Status::asking), QString("Frage"));
    QCOMPARE(WingRules::attentionText(Status::needsPermission), QString("fragt"));

    const QDateTime start(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
    QCOMPARE(Clock::format(WingRules::secondsUntil(start, start.addSecs(30))), QString("0:00"));
    QCOMPARE(Clock::format(WingRules::secondsUntil(start, start.addSecs(-95))), QString("1:35"));
    // Nothing tells the island that a meeting comes near: it looks again
    // when the countdown window opens (5 min before) and closes (1 min after).
    QCOMPARE(WingRules::msUntilMeetingChange(start, start.addSecs(-600)), std::optional<qint64>(300'000));
    QCOMPARE(WingRules::msUntilMeetingChange(start, start.addSecs(-300)), std::optional<qint64>(60'000 + 300'000));
    QCOMPARE(WingRules::msUntilMeetingChange(start, start.addSecs(30)), std::optional<qint64>(30'000));
    QCOMPARE(WingRules::msUntilMeetingChange(start, start.addSecs(60)), std::nullopt);
    QCOMPARE(WingRules::msUntilMeetingChange(start, start.addSecs(-300).addMSecs(-1)), std::optional<qint64>(1));
}

void TestContentRules::downloadPercent()
{
    using D = WingRules::Download;
    QCOMPARE(WingRules::downloadPercent({{D::State::done, 1.0}, {D::State::loading, 0.426}}), std::optional<int>(43));
    QCOMPARE(WingRules::downloadPercent({{D::State::loading, 0.005}}), std::optional<int>(1));
    QCOMPARE(WingRules::downloadPercent({{D::State::preparing, {}}, {D::State::loading, 0.5}}), std::nullopt);
    QCOMPARE(WingRules::downloadPercent({{D::State::loading, {}}}), std::nullopt);
    QCOMPARE(WingRules::percentValue(0.426), QString("43 Prozent"));
}

void TestContentRules::progressLine_data()
{
    QTest::addColumn<bool>("timer");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("endOffset");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<double>("focusRemaining");
    QTest::addColumn<double>("focusLength");
    QTest::addColumn<double>("expected");
    QTest::newRow("timer half") << true << 100.0 << 50 << false << 0.0 << 0.0 << 0.5;
    QTest::newRow("timer past its end is full") << true << 100.0 << -20 << false << 0.0 << 0.0 << 1.0;
    QTest::newRow("timer first when both run") << true << 100.0 << 75 << true << 10.0 << 100.0 << 0.25;
    QTest::newRow("timer without length falls to focus") << true << 0.0 << 10 << true << 30.0 << 120.0 << 0.75;
    QTest::newRow("focus of length zero") << false << 0.0 << 0 << true << 0.0 << 0.0 << 0.0;
    QTest::newRow("nothing") << false << 0.0 << 0 << false << 0.0 << 0.0 << 0.0;
}

void TestContentRules::progressLine()
{
    QFETCH(bool, timer);
    QFETCH(double, length);
    QFETCH(int, endOffset);
    QFETCH(bool, focus);
    QFETCH(double, focusRemaining);
    QFETCH(double, focusLength);
    QFETCH(double, expected);
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    WingRules::Progress p{timer, length, now.addSecs(endOffset), focus, focusRemaining, focusLength};
    QCOMPARE(WingRules::progress(p, now), expected);
    const double track = WingRules::progressTrackWidth(185);
    QCOMPARE(track, 169.0);
    QCOMPARE(WingRules::progressFillWidth(expected, track), std::max(expected * 169.0, 2.0));
    QCOMPARE(WingRules::progressLabel(timer), timer ? QString("Timer läuft") : QString("Fokus läuft"));
}

void TestContentRules::marks()
{
    QCOMPARE(WingRules::pulseOpacity(Status::working, true), 0.45);
    QCOMPARE(WingRules::pulseOpacity(Status::waiting, true), 1.0);
    QVERIFY(WingRules::pulseWarm(Status::asking));
    QVERIFY(!WingRules::pulseWarm(Status::ended));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(WingRules::voiceBarHeight(0, 123.4, i), 3.0);
    // Loud input: the middle bar moves between 0.7 × 11 + 3 and 11 + 3.
    for (double t : {0.0, 0.1, 0.37, 2.0}) {
        const double h = WingRules::voiceBarHeight(0.5, t, 2);
        QVERIFY(h >= 10.7 - 1e-9 && h <= 14 + 1e-9);
        const double e = WingRules::equalizerBarHeight(t, 1);
        QVERIFY(e >= 5 && e <= 12);
    }
    QCOMPARE(WingRules::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc())), 60.0);
}

void TestContentRules::choices()
{
    AgentQuestion single{"Welche Datenbank?", "DB", {"A", "B"}, false, {}};
    AgentCard::Choices c;
    c = AgentCard::pick(c, single, "A");
    c = AgentCard::pick(c, single, "B");
    QCOMPARE(c.value(single.question), (QSet<QString>{"B"}));
    c = AgentCard::pick(c, single, "B");
    QCOMPARE(c.value(single.question), (QSet<QString>{"B"}));

    AgentQuestion multi{"Welche Tests?", "", {"A", "B", "C"}, true, {}};
    AgentCard::Choices m;
    for (const char* l : {"A", "B", "A"})
        m = AgentCard::pick(m, multi, l);
    QCOMPARE(m.value(multi.question), (QSet<QString>{"B"}));
    m = AgentCard::pick(m, multi, "B");
    QVERIFY(!AgentCard::allAnswered({multi}, m));
    m = AgentCard::pick(AgentCard::pick(m, multi, "C"), multi, "A");
    QCOMPARE(AgentCard::answers({multi}, m), (QMap<QString, QString>{{"Welche Tests?", "A, C"}}));

    QVERIFY(!AgentCard::allAnswered({single, multi}, c));
    QVERIFY(AgentCard::allAnswered({}, {}));
    QCOMPARE(AgentCard::answerHelp(false), QString("Zuerst jede Frage beantworten"));
}

void TestContentRules::answersAndOffer()
{
    // Two questions with one text share their choices; sending still works
    // and the first question's option order decides.
    AgentQuestion a{"Was?", "", {"x", "y"}, true, {}};
    AgentQuestion b{"Was?", "", {"y", "x"}, true, {}};
    AgentCard::Choices c = AgentCard::pick(AgentCard::pick({}, a, "y"), a, "x");
    QCOMPARE(AgentCard::answers({a, b}, c), (QMap<QString, QString>{{"Was?", "x, y"}}));

    QCOMPARE(AgentCard::questionOffer({}), AgentCard::QuestionOffer::terminalOnly);
    QCOMPARE(AgentCard::questionOffer({a}), AgentCard::QuestionOffer::answer);
}

void TestContentRules::cardTexts()
{
    QVERIFY(!AgentCard::badgeText(1));
    QCOMPARE(AgentCard::badgeText(3), std::optional<QString>("1 von 3"));
    QCOMPARE(AgentCard::badgeAccessibility(3), QString("2 weitere Anfragen warten"));
    QCOMPARE(AgentCard::badgeAccessibility(2), QString("1 weitere Anfrage wartet"));
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    QCOMPARE(AgentCard::countdown(now, now.addSecs(50)), QString("0:50"));
    QCOMPARE(AgentCard::countdown(now, now.addSecs(-3)), QString("0:00"));
    QCOMPARE(AgentCard::bodyText(""), QString("–"));
    // A right-to-left override would show "rm -rf ~/cod.exe" as something else.
    const QString shown = AgentCard::bodyText(QString("echo ok\u202E;rm -rf ~\x1b[2K"));
    QVERIFY(!shown.contains(QChar(0x202E)));
    QVERIFY(!shown.contains(QChar(0x1b)));
    QVERIFY(shown.startsWith("echo ok"));
    // Megabytes of input show a page of it and say how much is left out.
    const QString oneLine(3 * 1024 * 1024, QChar('x'));
    const QString cutLine = AgentCard::bodyText(oneLine);
    QCOMPARE(cutLine, QString(AgentCard::previewCharacters, QChar('x')) + "\n… "
                          + QString::number(oneLine.size() - AgentCard::previewCharacters) + " weitere Zeichen");
    const QString manyLines = QString("zeile\n").repeated(100000);
    const QString cutLines = AgentCard::bodyText(manyLines);
    QCOMPARE(cutLines.count('\n'), AgentCard::previewLines);
    QVERIFY(cutLines.endsWith(QString("… %1 weitere Zeilen").arg(100001 - AgentCard::previewLines)));
    // A cut never splits a character outside the basic plane.
    const QString emoji = QString(AgentCard::previewCharacters - 1, QChar('a')) + QString::fromUtf8("😀");
    QVERIFY(!AgentCard::bodyText(emoji).contains(QChar(0xFFFD)));
    QVERIFY(AgentCard::bodyText(emoji).startsWith(QString(AgentCard::previewCharacters - 1, QChar('a')) + "\n…"));
    QCOMPARE(AgentCard::noteLine(QString("Listet Dateien")), std::optional<QString>("Laut Claude: Listet Dateien"));
    QVERIFY(!AgentCard::noteLine(QString()));
    QCOMPARE(AgentCard::warningLine({"löscht Dateien", "mit Administratorrechten"}),
             std::optional<QString>("Achtung: löscht Dateien, mit Administratorrechten"));
    QVERIFY(!AgentCard::warningLine({}));
    QCOMPARE(AgentCard::alwaysLine(true, {"Bash(npm test) in dieses Projekt", "Modus in diese Sitzung"}),
             std::optional<QString>("«Immer erlauben» trägt ein: Bash(npm test) in dieses Projekt; Modus in diese Sitzung"));
    QVERIFY(!AgentCard::alwaysLine(false, {"x"}));
    QVERIFY(!AgentCard::keysArmed(999));
    QVERIFY(AgentCard::keysArmed(1000));
}

void TestContentRules::agentPage()
{
    QCOMPARE(AgentPage::cardWidth(1), 632.0);
    QCOMPARE(AgentPage::cardWidth(2), 312.0);
    QCOMPARE(AgentPage::cardWidth(4), (632.0 - 16) / 3);
    QCOMPARE(AgentPage::more(4), 1);
    QCOMPARE(AgentPage::more(3), 0);
    QCOMPARE(AgentPage::linkTitle(1), QString("+1 weitere · Panel"));
    QCOMPARE(AgentPage::linkHelp(1), QString("1 weitere Sitzung im Claude-Code-Panel"));
    QCOMPARE(AgentPage::linkTitle(0), QString("Panel"));
    QCOMPARE(AgentPage::statusWord(Status::needsPermission), QString("wartet auf dich"));
    QVERIFY(AgentPage::statusWarm(Status::needsPermission));
    QCOMPARE(AgentPage::statusWord(Status::waiting), QString("fertig"));

    const QDate today(2026, 12, 15);
    AgentHistoryEntry e1, e2, old;
    e1.date = QDateTime(today, QTime(9, 0));
    e1.tokens = 300;
    e2.date = QDateTime(today, QTime(17, 30));
    e2.tokens = 200;
    old.date = QDateTime(today.addDays(-1), QTime(23, 59));
    old.tokens = 10000;
    QCOMPARE(AgentPage::summary({e1, old, e2}, today), QString("Heute: 2 Antworten, 500 Token"));
    QCOMPARE(AgentPage::summary({old}, today), QString("Heute noch keine Antworten."));
    QCOMPARE(AgentPage::summary({e1}, today), QString("Heute: 1 Antwort, 300 Token"));

    // Entries carry their session's running total: a session counts once a
    // day, with what it added that day.
    AgentHistoryEntry first, second, yesterday, other;
    first.sessionID = second.sessionID = yesterday.sessionID = QStringLiteral("s1");
    other.sessionID = QStringLiteral("s2");
    yesterday.date = QDateTime(today.addDays(-1), QTime(22, 0));
    yesterday.tokens = 100000;
    first.date = QDateTime(today, QTime(8, 0));
    first.tokens = 162000;
    second.date = QDateTime(today, QTime(9, 0));
    second.tokens = 200000;
    other.date = QDateTime(today, QTime(10, 0));
    other.tokens = 1000;
    QCOMPARE(AgentPage::summary({second, first}, today), AgentPage::summary({first, second}, today));
    QCOMPARE(AgentPage::summary({first, second}, today), QString("Heute: 2 Antworten, ") + TokenUsage::format(200000) + " Token");
    QCOMPARE(AgentPage::summary({yesterday, first, second, other}, today),
             QString("Heute: 3 Antworten, ") + TokenUsage::format(101000) + " Token");

    QList<AgentStep> steps;
    for (int i = 0; i < 5; ++i)
        steps.append(AgentStep({}, AgentStep::Kind::read, QString::number(i), {}));
    const auto last = AgentPage::lastSteps(steps);
    QCOMPARE(last.size(), 3);
    QCOMPARE(last.first().label, QString("2"));
    QCOMPARE(last.last().label, QString("4"));
}

void TestContentRules::arrangeMove_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("towards the end") << "a" << "c" << "bcad";
    QTest::newRow("towards the start") << "d" << "b" << "adbc";
    QTest::newRow("onto itself") << "b" << "b" << "abcd";
    QTest::newRow("item missing") << "x" << "b" << "abcd";
    QTest::newRow("target missing") << "a" << "x" << "abcd";
}

void TestContentRules::arrangeMove()
{
    QFETCH(QString, item);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    const QList<QChar> list = {u'a', u'b', u'c', u'd'};
    const QList<QChar> moved = Arrange::move(item.at(0), target.at(0), list);
    QCOMPARE(QString(moved.constData(), moved.size()), expected);
}

void TestContentRules::arrangeStepAndDrop()
{
    // A and B are shown; x and y belong to other pages or are hidden.
    const QStringList order = {"A", "x", "y", "B"};
    const QStringList shown = {"A", "B"};
    QCOMPARE(TileArrangeRules::step<QString>("A", shown, order, +1), std::optional<QStringList>({"x", "y", "B", "A"}));
    QCOMPARE(TileArrangeRules::step<QString>("A", shown, order, -1), std::nullopt);
    QCOMPARE(TileArrangeRules::step<QString>("B", shown, order, -1), std::optional<QStringList>({"B", "A", "x", "y"}));
    QCOMPARE(TileArrangeRules::step<QString>("x", shown, order, +1), std::nullopt);
    QVERIFY(!TileArrangeRules::canStepLeft<QString>("A", shown));
    QVERIFY(TileArrangeRules::canStepRight<QString>("A", shown));
    QVERIFY(!TileArrangeRules::canStepRight<QString>("B", shown));
    QVERIFY(!TileArrangeRules::canStepLeft<QString>("A", {"A"}));
    QVERIFY(!TileArrangeRules::canStepRight<QString>("A", {"A"}));

    const std::function<std::optional<QString>(const QString&)> parse = [&](const QString& s) {
        return order.contains(s) ? std::optional<QString>(s) : std::nullopt;
    };
    QCOMPARE(TileArrangeRules::drop<QString>(true, {"B", "y"}, "A", order, parse),
             std::optional<QStringList>({"B", "A", "x", "y"}));
    QCOMPARE(TileArrangeRules::drop<QString>(true, {"A"}, "A", order, parse), std::optional<QStringList>(order));
    QCOMPARE(TileArrangeRules::drop<QString>(false, {"B"}, "A", order, parse), std::nullopt);
    QCOMPARE(TileArrangeRules::drop<QString>(true, {"Kachel"}, "A", order, parse), std::nullopt);
    QCOMPARE(TileArrangeRules::drop<QString>(true, {}, "A", order, parse), std::nullopt);
    QCOMPARE(TileArrangeRules::widthLabel(true), QString("Normale Breite"));
    QCOMPARE(TileArrangeRules::widthSymbol(false), QString("arrow.up.left.and.arrow.down.right"));
    QCOMPARE(TileArrangeRules::arrangeTitle(false), QString("Kacheln anordnen"));
}

QTEST_GUILESS_MAIN(TestContentRules)
#include "tst_content_rules.moc"
