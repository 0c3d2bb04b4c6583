// The agent store: held requests, expiry, files for the next prompt, the
// history, hook status, and the whole road through the real "quellix --hook".

#include "full_disk.h"

#include "core/json_file.h"

#include "core/paths.h"
#include "core/save_report.h"
#include "core/toasts.h"
#include "features/agent/agent_store.h"
#include "features/agent/rules/agent_reducer.h"
#include "features/agent/service/hook_installer.h"
#include "kit/agent_status.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

QDateTime at(double seconds)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()).addMSecs(static_cast<qint64>(seconds * 1000));
}

QByteArray fixtureBytes(const QString& name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing: %s", qPrintable(name));
    return file.readAll();
}

HookEvent fixtureEvent(const char* name, const QString& session = {})
{
    auto e = HookEvent::decode(fixtureBytes(QStringLiteral("events/") + QLatin1String(name) + QStringLiteral(".json")));
    if (!e)
        qFatal("fixture does not decode: %s", name);
    if (!session.isEmpty())
        e->sessionID = session;
    return *e;
}

HookRequest request(const HookEvent& event, bool wait, const QString& id = QStringLiteral("R1"))
{
    return HookRequest{id, wait, event};
}

/// A reply function that records what was sent; `delivered` says whether the
/// line counts as written.
struct Recorder {
    QList<HookReply> replies;
    AgentStore::Respond respond(bool delivered = true)
    {
        return [this, delivered](const HookReply& r) {
            replies.append(r);
            return delivered;
        };
    }
};

QString quellix() { return QStringLiteral(QUELLIX_BIN_DIR "/quellix"); }

/// Starts "quellix --hook" as the agent does, with a fixture on its input.
bool startHook(QProcess& hook, const QString& fixture)
{
    hook.start(quellix(), {QStringLiteral("--hook")});
    if (!hook.waitForStarted())
        return false;
    hook.write(fixtureBytes(fixture));
    hook.closeWriteChannel();
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestAgentStore final : public QObject, private AgentStore::Reactions {
    Q_OBJECT

    // The store under test, made once for the whole run as the program's
    // is, on this test's reactions.
    AgentStore m_store{*this};
    int m_emptied = 0;
    int m_turns = 0;

    void attention() override { ++m_attention; }
    void pendingEmpty() override { ++m_emptied; }
    void speak(const QString& text) override { m_spoken << text; }
    void turnDone(const QString&) override { ++m_turns; }
    void tokensWritten() override { ++m_written; }
    int m_written = 0;

    int m_attention = 0;
    QStringList m_spoken;
    double m_clock = 0;

private Q_SLOTS:
    void init()
    {
        auto& store = m_store;
        m_emptied = 0;
        m_attention = 0;
        m_spoken.clear();
        m_clock = 0;
        store.setClock([this] { return at(m_clock); });
    }

    void cleanup()
    {
        auto& store = m_store;
        store.stop();
        store.setClock([] { return QDateTime::currentDateTimeUtc(); });
        QVERIFY(store.pending().isEmpty());
    }

    void filesGoWithTheNextPrompt()
    {
        auto& store = m_store;
        const HookEvent prompt = fixtureEvent("user_prompt_submit", QStringLiteral("files"));
        Recorder rec;

        store.receive(request(prompt, true), rec.respond());
        QCOMPARE(rec.replies.size(), 1);
        QCOMPARE(rec.replies.at(0), HookReply::none());

        const QUrl a = QUrl::fromLocalFile(QStringLiteral("/tmp/Skizze.png"));
        const QUrl b = QUrl::fromLocalFile(QStringLiteral("/home/anna/Plan 2.pdf"));
        store.addFilesForClaude({a, b, a});
        store.addFilesForClaude({b});
        QCOMPARE(store.filesForClaude(), (QList<QUrl>{a, b}));

        // A prompt whose reply cannot be delivered keeps the files queued.
        store.receive(request(prompt, false), rec.respond(false));
        QCOMPARE(store.filesForClaude().size(), 2);
        store.receive(request(prompt, true), rec.respond(false));
        QCOMPARE(store.filesForClaude().size(), 2);

        store.receive(request(prompt, true), rec.respond(true));
        const HookReply sent = rec.replies.last();
        QCOMPARE(sent.action, HookReply::Action::none);
        QCOMPARE(sent.context,
                 QStringLiteral("Vom Benutzer für diese Nachricht bereitgelegte Dateien:\n/tmp/Skizze.png\n/home/anna/Plan 2.pdf"));
        QVERIFY(store.filesForClaude().isEmpty());
        QCOMPARE(store.sessions().value("files").turns, 4);
    }

    void heldRequestsAreAnsweredOnce()
    {
        auto& store = m_store;
        Recorder first, second;
        store.receive(request(fixtureEvent("permission_bash", "held"), true, "P1"), first.respond());
        store.receive(request(fixtureEvent("permission_edit", "held"), true, "P2"), second.respond());
        QCOMPARE(store.pending().size(), 2);
        QCOMPARE(m_attention, 2);
        QVERIFY(first.replies.isEmpty());
        QCOMPARE(store.sessions().value("held").status, AgentSession::Status::needsPermission);
        QCOMPARE(m_spoken.first(),
                 QStringLiteral("Claude möchte in shop: Befehl ausführen. Strg+Return erlaubt, Escape lehnt ab."));

        const AgentStore::Pending p1 = store.pending().at(0);
        QCOMPARE(p1.expires, p1.received.addSecs(50));
        store.answer(p1, HookReply::Action::always);
        QCOMPARE(first.replies.size(), 1);
        QCOMPARE(first.replies.at(0).action, HookReply::Action::always);
        QCOMPARE(store.pending().size(), 1);
        QCOMPARE(store.pending().at(0).id, QStringLiteral("P2"));
        QCOMPARE(m_emptied, 0);
        QCOMPARE(store.sessions().value("held").current, QStringLiteral("Weiter…"));

        store.answerInTerminal(store.pending().at(0));
        QCOMPARE(second.replies.at(0), HookReply::none());
        QCOMPARE(m_emptied, 1);

        // Answering again removes nothing and no longer counts as emptying.
        store.answer(p1, HookReply::Action::deny);
        QCOMPARE(m_emptied, 1);
    }

    void questionInTheTerminalTakesItsPermissionAlong()
    {
        // "Im Terminal antworten" on a question: the permission request the
        // agent sends next for the same question goes to the terminal too,
        // instead of a second card; a later one is a question of its own.
        auto& store = m_store;
        Recorder question, permission, later;
        store.receive(request(fixtureEvent("ask_user_question", "ask"), true, "Q1"), question.respond());
        QCOMPARE(store.pending().size(), 1);
        QCOMPARE(store.pending().first().expires, store.pending().first().received.addSecs(105));
        store.answerInTerminal(store.pending().first());
        m_clock += 3;
        store.receive(request(fixtureEvent("permission_ask_user_question", "ask"), true, "Q2"), permission.respond());
        QVERIFY(store.pending().isEmpty());
        QCOMPARE(permission.replies, QList<HookReply>{HookReply::none()});

        m_clock += 60;
        store.receive(request(fixtureEvent("permission_ask_user_question", "ask"), true, "Q3"), later.respond());
        QCOMPARE(store.pending().size(), 1);
        // It lives as long as the agent waits for a permission request.
        QCOMPARE(store.pending().first().expires, store.pending().first().received.addSecs(50));
        QCOMPARE(store.sessions().value("ask").status, AgentSession::Status::asking);
        QCOMPARE(m_spoken.last(), QStringLiteral("Claude fragt in shop. Antworten in der Insel."));
        store.answer(store.pending().first(), HookReply::Action::answer, QMap<QString, QString>{{"Welche Datenbank soll der Shop nutzen?", "SQLite"}});
        QCOMPARE(later.replies.size(), 1);
        QCOMPARE(later.replies.first().action, HookReply::Action::answer);
    }

    void killedHookTakesItsCardAlong()
    {
        // The waiting "quellix --hook" goes away (killed, timed out, the
        // user answered in the terminal): the request goes within a second,
        // and nothing is sent after it.
        if (!QFileInfo(quellix()).isExecutable())
            QSKIP("the quellix executable is not built");
        auto& store = m_store;
        store.setClock([] { return QDateTime::currentDateTimeUtc(); });
        store.start();
        QVERIFY(store.serverRunning());
        QProcess hook;
        QVERIFY(startHook(hook, QStringLiteral("events/permission_bash.json")));
        QTRY_COMPARE_WITH_TIMEOUT(store.pending().size(), 1, patience);
        const AgentStore::Pending held = store.pending().first();
        hook.kill();
        QVERIFY(hook.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(store.pending().isEmpty(), patience);
        QCOMPARE(m_emptied, 1);
        // A late answer reaches no one and changes nothing.
        QVERIFY(!held.respond(HookReply{HookReply::Action::allow}));
        store.receive(request(fixtureEvent("session_end", held.event.sessionID), false), Recorder().respond());
        store.clearEnded();
    }

    void transcriptsThatAreNoFilesAreSkipped()
    {
        // The transcript path comes from the hook input: a link to a device
        // would fill memory, a FIFO would hang the reader for good.
        const QString zero = Paths::dataFile(QStringLiteral("zero.jsonl"));
        const QString fifo = Paths::dataFile(QStringLiteral("fifo.jsonl"));
        QFile::remove(zero);
        QFile::remove(fifo);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QCOMPARE(AgentStore::readUsage(zero), TokenUsage());
        QCOMPARE(AgentStore::readUsage(fifo), TokenUsage());

        // Through the store: both turns are recorded and it keeps answering.
        auto& store = m_store;
        QSignalSpy recorded(&store, &AgentStore::turnRecorded);
        for (const QString& path : {zero, fifo}) {
            const QString session = QFileInfo(path).baseName();
            HookEvent prompt = fixtureEvent("user_prompt_submit", session);
            prompt.transcriptPath = path;
            store.receive(request(prompt, false), Recorder().respond());
            HookEvent stop = fixtureEvent("stop", session);
            stop.transcriptPath = path;
            store.receive(request(stop, false), Recorder().respond());
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 2, patience);
        Recorder asked;
        store.receive(request(fixtureEvent("permission_bash", "after"), true, "A1"), asked.respond());
        QCOMPARE(store.pending().size(), 1);
        store.answer(store.pending().first(), HookReply::Action::allow);
        QCOMPARE(asked.replies.size(), 1);
    }

    void unreadableSettingsAreNeverTakenForEmpty()
    {
        // Something that cannot be read where the settings should be: it is
        // never replaced, and the user reads why.
        auto& store = m_store;
        const QString settings = Paths::claudeSettings();
        QFile::remove(settings);
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QVERIFY(::mkfifo(QFile::encodeName(settings).constData(), 0600) == 0);
        store.installHooks();
        QCOMPARE(store.lastError(), QStringLiteral("settings.json lässt sich nicht lesen und wurde nicht verändert."));
        QVERIFY(!store.hooksInstalled());
        QVERIFY(QFileInfo(settings).isFile() == false && QFileInfo::exists(settings));
        QVERIFY(!QFileInfo::exists(QFileInfo(settings).absolutePath() + QStringLiteral("/settings.json.quellix-backup")));
        QFile::remove(settings);
    }

    void questionsFromSessionsWithoutFolder()
    {
        auto& store = m_store;
        HookEvent q = fixtureEvent("ask_user_question", "nofolder");
        q.cwd.reset();
        Recorder rec;
        store.receive(request(q, true), rec.respond());
        QCOMPARE(store.pending().size(), 1);
        QCOMPARE(store.pending().at(0).expires, at(105));
        QCOMPARE(m_spoken.last(), QStringLiteral("Claude fragt in Claude Code. Antworten in der Insel."));
        QCOMPARE(store.sessions().value("nofolder").status, AgentSession::Status::asking);
        store.stop(); // while the reply's recorder still lives
        QCOMPARE(rec.replies, QList<HookReply>{HookReply::none()});
    }

    void permissionThatDoesNotWaitIsNotHeld()
    {
        auto& store = m_store;
        Recorder rec;
        store.receive(request(fixtureEvent("permission_bash", "nowait"), false), rec.respond(false));
        QVERIFY(store.pending().isEmpty());
        QCOMPARE(m_attention, 0);
        QCOMPARE(store.sessions().value("nowait").status, AgentSession::Status::needsPermission);
    }

    void expiry()
    {
        auto& store = m_store;
        Recorder permission, question;
        store.receive(request(fixtureEvent("permission_bash", "exp"), true, "E1"), permission.respond());
        store.receive(request(fixtureEvent("ask_user_question", "exp"), true, "E2"), question.respond());

        m_clock = 49.9;
        store.expirePending();
        QCOMPARE(store.pending().size(), 2);
        QVERIFY(permission.replies.isEmpty());

        m_clock = 50;
        store.expirePending();
        QCOMPARE(permission.replies, QList<HookReply>{HookReply::none()});
        QCOMPARE(store.pending().size(), 1);
        QCOMPARE(m_emptied, 0);
        // The session keeps the status its last event gave it while a request of it still waits.
        QCOMPARE(store.sessions().value("exp").status, AgentSession::Status::asking);

        m_clock = 106;
        store.expirePending();
        QCOMPARE(question.replies, QList<HookReply>{HookReply::none()});
        QVERIFY(store.pending().isEmpty());
        QCOMPARE(m_emptied, 1);
        // With its last request gone the session waits here no more: the
        // wing and the tray count it as asking no longer.
        QCOMPARE(store.sessions().value("exp").status, AgentSession::Status::working);
        QVERIFY(!AgentStatuses::needsAnswer(store.sessions().value("exp").status));

        // Quiet ticks leave an island opened for other reasons alone.
        m_clock = 108;
        store.expirePending();
        store.expirePending();
        QCOMPARE(m_emptied, 1);
        QCOMPARE(permission.replies.size(), 1);
    }

    void expiryTimerRunsOnlyWithWork()
    {
        auto& store = m_store;
        QVERIFY(!store.expiryTimerActive());
        // Sessions left by earlier cases are forgotten first: then nothing can expire.
        m_clock = 1e6;
        store.expirePending();
        store.start();
        QVERIFY(store.sessions().isEmpty());
        QVERIFY(!store.expiryTimerActive());

        Recorder rec;
        store.receive(request(fixtureEvent("permission_bash", "tick"), true, "T1"), rec.respond());
        QVERIFY(store.expiryTimerActive());
        store.answer(store.pending().at(0), HookReply::Action::allow);
        QVERIFY(store.pending().isEmpty());
        // The session is still there and is forgotten by the tick.
        QVERIFY(store.expiryTimerActive());
        m_clock += AgentReducer::keepFor;
        store.expirePending();
        QVERIFY(store.sessions().isEmpty());
        QVERIFY(!store.expiryTimerActive());

        // A held question, then a bare session: each keeps the tick until it is gone.
        store.receive(request(fixtureEvent("ask_user_question", "tick"), true, "T2"), rec.respond());
        QVERIFY(store.expiryTimerActive());
        m_clock += AgentStore::questionLife;
        store.expirePending();
        QVERIFY(store.pending().isEmpty());
        QVERIFY(store.expiryTimerActive());
        m_clock += AgentReducer::keepFor;
        store.expirePending();
        QVERIFY(!store.expiryTimerActive());
        store.receive(request(fixtureEvent("session_start", "tick"), false, "T3"), rec.respond(false));
        QVERIFY(store.expiryTimerActive());
        store.stop();
        QVERIFY(!store.expiryTimerActive());
        m_clock += AgentReducer::keepFor;
        store.expirePending();
        QVERIFY(store.sessions().isEmpty());
    }

    void stopAnswersEverythingHeld()
    {
        auto& store = m_store;
        store.start();
        QList<QString> order;
        for (const char* id : {"S1", "S2", "S3"}) {
            const QString name = QString::fromLatin1(id);
            store.receive(request(fixtureEvent("permission_bash", "stop"), true, name),
                          [&order, name](const HookReply& r) {
                              if (r == HookReply::none())
                                  order << name;
                              return true;
                          });
        }
        store.stop();
        QCOMPARE(order, (QList<QString>{"S1", "S2", "S3"}));
        QCOMPARE(m_emptied, 1);
        QVERIFY(!store.serverRunning());
        store.stop();
        QCOMPARE(m_emptied, 1);
    }

    void headlineAndOrder()
    {
        auto& store = m_store;
        store.clearEnded();
        Recorder rec;
        m_clock = 10;
        store.receive(request(fixtureEvent("ask_user_question", "h-asking"), false), rec.respond(false));
        m_clock = 20;
        store.receive(request(fixtureEvent("post_read", "h-working"), false), rec.respond(false));
        m_clock = 30;
        store.receive(request(fixtureEvent("session_end", "h-ended"), false), rec.respond(false));
        QCOMPARE(store.headline()->id, QStringLiteral("h-asking"));
        const auto sorted = store.sortedSessions();
        QVERIFY(std::none_of(sorted.begin(), sorted.end(), [](const AgentSession& s) { return s.id == "h-ended"; }));
        for (qsizetype i = 1; i < sorted.size(); ++i)
            QVERIFY(sorted.at(i - 1).updated >= sorted.at(i).updated);
        store.clearEnded();
        QVERIFY(!store.sessions().contains("h-ended"));
    }

    void finishedTurnsReachTheHistory()
    {
        auto& store = m_store;
        store.clearHistory();
        store.start();
        const QString transcript = Paths::dataFile(QStringLiteral("turn.jsonl"));
        QVERIFY(writeFile(transcript, fixtureBytes(QStringLiteral("transcript.jsonl"))));

        Recorder rec;
        m_written = 0;
        store.receive(request(fixtureEvent("user_prompt_submit", "turn"), true), rec.respond());
        store.receive(request(fixtureEvent("post_edit", "turn"), false), rec.respond(false));
        QCOMPARE(m_written, 0);
        m_clock = 130;
        HookEvent stop = fixtureEvent("stop", "turn");
        stop.transcriptPath = transcript;
        QSignalSpy recorded(&store, &AgentStore::turnRecorded);
        store.receive(request(stop, false), rec.respond(false));
        // The usage figures need not wait for their timer.
        QCOMPARE(m_written, 1);
        QVERIFY(recorded.wait(5000));

        QCOMPARE(store.history().size(), 1);
        const AgentHistoryEntry e = store.history().first();
        QCOMPARE(e.project, QStringLiteral("shop"));
        QCOMPARE(e.tokens, 28985);
        QCOMPARE(e.duration, 130.0);
        QCOMPARE(e.files, QStringList{QStringLiteral("cart.ts")});
        QCOMPARE(store.sessions().value("turn").usage.messages, 2);

        // Without a transcript the turn is still recorded, with the usage
        // the session already had.
        HookEvent bare = fixtureEvent("stop", "turn");
        bare.transcriptPath = QStringLiteral("/nowhere/x.txt");
        store.receive(request(bare, false), rec.respond(false));
        QVERIFY(recorded.wait(5000));
        QCOMPARE(store.history().size(), 2);
        QCOMPARE(store.history().first().tokens, 28985);

        const auto loaded = JSONFile<QList<AgentHistoryEntry>>(Paths::dataFile("agent-history.json")).load();
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), 2);
        QCOMPARE(loaded->at(1).id, e.id);

        store.clearHistory();
        QVERIFY(store.history().isEmpty());
        QVERIFY(!QFile::exists(Paths::dataFile("agent-history.json")));
    }

    // One processor gives the global pool one thread; a conversion may hold
    // it for minutes.
    void turnsAreRecordedWhileTheGlobalPoolIsHeld()
    {
        auto& store = m_store;
        store.clearHistory();
        store.start();
        QThreadPool* pool = QThreadPool::globalInstance();
        const int before = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore held;
        const auto release = qScopeGuard([&] {
            held.release();
            pool->waitForDone();
            pool->setMaxThreadCount(before);
        });
        pool->start([&held] { held.acquire(); });

        Recorder rec;
        store.receive(request(fixtureEvent("user_prompt_submit", "held"), true), rec.respond());
        QSignalSpy recorded(&store, &AgentStore::turnRecorded);
        store.receive(request(fixtureEvent("stop", "held"), false), rec.respond(false));
        QVERIFY(recorded.wait(5000));
        QCOMPARE(store.history().size(), 1);
        store.clearHistory();
    }

    void aFullDiskListsNoTurnItCannotSave()
    {
        QUELLIX_RUN_ON_FULL_DISK(256);
        qputenv("APP_DATA", QFile::encodeName(FullDisk::folder()));
        SaveReport::resetForTesting();
        QList<Toast> toasts;
        Toasts::setPresenter([&toasts](const Toast& t, double) { toasts << t; });
        const auto quiet = qScopeGuard([] { Toasts::setPresenter({}); });
        auto& store = m_store;
        store.start();
        Recorder rec;
        QSignalSpy recorded(&store, &AgentStore::turnRecorded);
        const auto turn = [&] {
            store.receive(request(fixtureEvent("user_prompt_submit", "voll"), true), rec.respond());
            store.receive(request(fixtureEvent("stop", "voll"), false), rec.respond(false));
        };
        turn();
        QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, patience);
        QCOMPARE(store.history().size(), 1);

        QVERIFY(FullDisk::fill(FullDisk::folder()));
        QSignalSpy changed(&store, &AgentStore::historyChanged);
        turn();
        QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 2, patience);
        // The history shows what the file holds, and the user reads why.
        QCOMPARE(store.history().size(), 1);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.constLast().text, QStringLiteral("Claude-Verlauf konnte nicht gespeichert werden: kein Platz auf dem Datenträger"));
        const auto loaded = JSONFile<QList<AgentHistoryEntry>>(Paths::dataFile(QStringLiteral("agent-history.json"))).load();
        QVERIFY(loaded);
        QCOMPARE(*loaded, store.history());
    }

    void transcriptTail()
    {
        const QByteArray first = R"({"type":"assistant","message":{"id":"m1","usage":{"input_tokens":7}}})" "\n";
        const QByteArray last = R"({"type":"assistant","message":{"id":"m2","usage":{"output_tokens":3}}})";
        const qint64 tail = AgentStore::transcriptTail;
        const QByteArray padStart = "{\"type\":\"user\",\"pad\":\"";
        const QByteArray padEnd = "\"}\n";
        const qint64 padLength = tail - first.size() - last.size() - padStart.size() - padEnd.size();
        const QByteArray exact = first + padStart + QByteArray(padLength, 'x') + padEnd + last;
        QCOMPARE(exact.size(), tail);

        const QString path = Paths::dataFile(QStringLiteral("tail.jsonl"));
        QVERIFY(writeFile(path, exact));
        TokenUsage u = AgentStore::readUsage(path);
        QCOMPARE(u.input, 7);
        QCOMPARE(u.output, 3);

        QVERIFY(writeFile(path, first + padStart + QByteArray(padLength + 1, 'x') + padEnd + last));
        u = AgentStore::readUsage(path);
        QCOMPARE(u.input, 0);
        QCOMPARE(u.output, 3);

        QVERIFY(writeFile(Paths::dataFile("tail.txt"), last));
        QCOMPARE(AgentStore::readUsage(Paths::dataFile("tail.txt")), TokenUsage());
        QCOMPARE(AgentStore::readUsage(Paths::dataFile("missing.jsonl")), TokenUsage());
    }

    void hookStatus()
    {
        auto& store = m_store;
        const QString settings = Paths::claudeSettings();
        QVERIFY(settings.startsWith(QLatin1String("/tmp/")));
        QVERIFY(writeFile(settings, R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"say fertig"}]}]}})"));
        store.refreshHookStatus();
        QVERIFY(!store.hooksInstalled());

        store.installHooks();
        QVERIFY(store.hooksInstalled());
        QVERIFY(!store.hooksOutdated());
        QVERIFY(!store.lastError());

        auto stale = ClaudeHooks::install(*ClaudeHooks::read(settings), QStringLiteral("/opt/alt/quellix"));
        QVERIFY(ClaudeHooks::write(*stale, settings));
        store.refreshHookStatus();
        QVERIFY(store.hooksInstalled());
        QVERIFY(store.hooksOutdated());

        store.removeHooks();
        QVERIFY(!store.hooksInstalled());
        QVERIFY(!store.hooksOutdated());
        QCOMPARE(ClaudeHooks::read(settings)->value("model").toString(), QStringLiteral("opus"));

        const QByteArray odd = R"({"hooks":["not","groups"]})";
        QVERIFY(writeFile(settings, odd));
        store.installHooks();
        QCOMPARE(store.lastError(), QStringLiteral("In settings.json ist «hooks» kein Objekt; die Datei wurde nicht verändert."));
        QFile f(settings);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), odd);
    }

    void endToEndThroughTheHookCommand_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("allow") << int(HookReply::Action::allow)
                               << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})" "\n");
        QTest::newRow("always")
            << int(HookReply::Action::always)
            << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"behavior":"allow","destination":"localSettings","rules":[{"ruleContent":"npm run build:*","toolName":"Bash"}],"type":"addRules"},{"destination":"session","mode":"acceptEdits","type":"setMode"}]},"hookEventName":"PermissionRequest"}})" "\n");
        QTest::newRow("deny") << int(HookReply::Action::deny)
                              << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Abgelehnt in Quellix."},"hookEventName":"PermissionRequest"}})" "\n");
    }
    void endToEndThroughTheHookCommand()
    {
        QFETCH(int, action);
        QFETCH(QByteArray, line);
        if (!QFileInfo(quellix()).isExecutable())
            QSKIP("the quellix executable is not built");
        auto& store = m_store;
        store.start();
        QVERIFY(store.serverRunning());

        QProcess hook;
        QVERIFY(startHook(hook, QStringLiteral("events/permission_bash.json")));

        QTRY_COMPARE_WITH_TIMEOUT(store.pending().size(), 1, patience);
        QCOMPARE(store.pending().at(0).event.toolName, QStringLiteral("Bash"));
        store.answer(store.pending().at(0), static_cast<HookReply::Action>(action));
        QVERIFY(hook.waitForFinished(5000));
        QCOMPARE(hook.exitCode(), 0);
        QCOMPARE(hook.readAllStandardOutput(), line);
        QCOMPARE(m_emptied, 1);
    }

    void selfTestLeavesForeignSettingsAlone()
    {
        if (!QFileInfo(quellix()).isExecutable())
            QSKIP("the quellix executable is not built");
        const QString foreign = QStringLiteral("/quellix-guard-%1/settings.json").arg(QCoreApplication::applicationPid());
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), Paths::dataDirectory() + QStringLiteral("/selftest"));
        env.insert(QStringLiteral("APP_CLAUDE_SETTINGS"), foreign);
        run.setProcessEnvironment(env);
        run.start(quellix(), {QStringLiteral("--selftest")});
        QVERIFY(run.waitForFinished(120000));
        const QString output = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(output.contains(QStringLiteral("FAIL Testeinstellungen in /tmp: ") + foreign), qPrintable(output));
        QVERIFY(!output.contains(QStringLiteral("Hooks installiert")));
        QVERIFY(!QFileInfo::exists(QFileInfo(foreign).absolutePath()));
    }

    void endToEndFilesWithThePrompt()
    {
        if (!QFileInfo(quellix()).isExecutable())
            QSKIP("the quellix executable is not built");
        auto& store = m_store;
        store.start();
        store.addFilesForClaude({QUrl::fromLocalFile(QStringLiteral("/tmp/Skizze.png"))});
        QProcess hook;
        QVERIFY(startHook(hook, QStringLiteral("events/user_prompt_submit.json")));
        // The event loop must run for the store to receive the request.
        QTRY_VERIFY_WITH_TIMEOUT(hook.state() == QProcess::NotRunning, patience);
        QCOMPARE(hook.readAllStandardOutput(),
                 QByteArray(R"({"hookSpecificOutput":{"additionalContext":"Vom Benutzer für diese Nachricht bereitgelegte Dateien:\n/tmp/Skizze.png","hookEventName":"UserPromptSubmit"}})" "\n"));
        QVERIFY(store.filesForClaude().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAgentStore)
#include "tst_agent_store.moc"
