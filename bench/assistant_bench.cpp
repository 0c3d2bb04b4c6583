// The assistant against what a user would otherwise use. Run with
//   QT_QPA_PLATFORM=offscreen build/release/bin/assistant_bench
// 1. The card's cost per snapshot of a streamed 4,000-word answer (or the
//    number of words given as the first argument) against a
//    bare QLabel::setText of the same texts (ratio ours ÷ label).
// 2. The time to the first snapshot from the scripted model server on this
//    computer against `curl -N` reading the same stream to its first "data:"
//    line (process start of curl subtracted: the same request without body
//    reading is timed once and taken off).

#include "features/assistant/assistant.h"
#include "features/assistant/service/openai_model.h"
#include "features/assistant/views/assistant_card.h"
#include "ui/type_style.h"

#include "bench_process.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

#include <cstdio>
#include <functional>

namespace {

class StreamSession final : public ModelSession {
public:
    void respond(const QString&, Snapshot snapshot, End end) override
    {
        m_snapshot = std::move(snapshot);
        m_end = std::move(end);
    }
    bool responding() const override { return bool(m_end); }
    void cancel() override { m_end = nullptr; }
    Snapshot m_snapshot;
    End m_end;
};

class StreamModel final : public LanguageModel {
public:
    AssistantState state() const override { return AssistantState::available(); }
    void refresh(std::function<void()> done) override
    {
        if (done)
            done();
    }
    std::unique_ptr<ModelSession> makeSession(const QString&, ToolRunner) override
    {
        auto s = std::make_unique<StreamSession>();
        last = s.get();
        return s;
    }
    StreamSession* last = nullptr;
};

/// A conversation that only ever types: the island is open, nothing listens.
class TypedConversation final : public Assistant::Conversation {
public:
    bool islandOpen() const override { return true; }
    bool listenAgain() override { return false; }
    bool conversationMode() const override { return false; }
    bool speaksAnswers() const override { return false; }
    void showAnswer() override {}
};

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

void cardPerSnapshot(int words)
{
    QStringList snapshots;
    QString text;
    for (int i = 0; i < words; ++i) {
        text += QStringLiteral("Wort%1 ").arg(i % 97);
        snapshots.append(text);
    }
    auto owned = std::make_unique<StreamModel>();
    StreamModel* model = owned.get();
    TypedConversation conversation;
    auto assistant = Assistant::makeForTesting(std::move(owned), {}, {}, conversation);
    AssistantCard card(*assistant);
    card.resize(520, 400);
    card.show();
    assistant->ask(QStringLiteral("Erzähl lange"), false);
    QElapsedTimer t;
    t.start();
    for (const QString& s : snapshots) {
        model->last->m_snapshot(s);
        QCoreApplication::processEvents();
    }
    const double ours = t.nsecsElapsed() / 1e6;

    // The same text in the same font and width as the card's answer.
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setFont(TypeStyle::islandBody());
    label.setWordWrap(true);
    label.resize(496, 400);
    label.show();
    t.restart();
    for (const QString& s : snapshots) {
        label.setText(s);
        QCoreApplication::processEvents();
    }
    const double bare = t.nsecsElapsed() / 1e6;
    std::printf("card per snapshot: %.3f ms, QLabel::setText: %.3f ms\n", ours / words, bare / words);
    if (Bench::ratiosValid())
        std::printf("  ratio %.2f\n", ours / bare);
}

void firstSnapshot()
{
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUELLIX_TEST_DATA "/assistant/fake_model_server.py")});
    if (!server.waitForReadyRead(10000)) {
        Bench::sideFailed("first snapshot", "the model server did not start");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/v1").arg(server.readLine().trimmed().toInt());
    const QByteArray body = R"({"model":"m","stream":true,"messages":[{"role":"user","content":"Hallo"}]})";
    constexpr int rounds = 10;

    OpenAIModel model([&] { return OpenAIModel::Config{QUrl(base), QStringLiteral("m")}; });
    double ours = 0;
    for (int i = 0; i < rounds; ++i) {
        auto session = model.makeSession(QStringLiteral("Anweisung"), {});
        bool first = false;
        QElapsedTimer t;
        t.start();
        session->respond(QStringLiteral("Hallo"), [&](const QString&) { first = true; }, [](const auto&) {});
        if (!waitFor([&] { return first; }, 5000))
            Bench::sideFailed("first snapshot quellix", "no snapshot within 5 s");
        ours += t.nsecsElapsed() / 1e6;
    }

    auto curl = [&](bool stream) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("curl"), {QStringLiteral("-sN"), QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                         QStringLiteral("-d"), QString::fromUtf8(body),
                                         stream ? base + QStringLiteral("/chat/completions") : base + QStringLiteral("/models")});
        if (!p.waitForStarted(5000))
            Bench::sideFailed("first snapshot curl", "curl does not start");
        if (stream) {
            while (p.waitForReadyRead(5000) && !p.peek(4096).contains("data:")) {
            }
            if (!p.peek(4096).contains("data:"))
                Bench::sideFailed("first snapshot curl", "no data line within 5 s");
        }
        const double ms = t.nsecsElapsed() / 1e6;
        p.kill();
        p.waitForFinished(2000);
        return ms;
    };
    double theirs = 0;
    double start = 0;
    for (int i = 0; i < rounds; ++i) {
        theirs += curl(true);
        start += curl(false);
    }
    const double curlFirst = qMax(0.1, (theirs - start) / rounds);
    std::printf("first snapshot: %.1f ms, curl -N first data line (start subtracted): %.1f ms\n", ours / rounds,
                curlFirst);
    if (Bench::ratiosValid())
        std::printf("  ratio %.2f\n", (ours / rounds) / curlFirst);
    server.kill();
    server.waitForFinished(2000);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The words of the answer; 4,000 by default.
    cardPerSnapshot(argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 4000);
    firstSnapshot();
    return Bench::exitStatus();
}
