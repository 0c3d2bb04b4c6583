#include "features/assistant/service/openai_model.h"

#include "core/http.h"
#include "features/assistant/rules/chat_protocol.h"
#include "features/assistant/rules/chat_stream.h"
#include "features/assistant/rules/tool_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcModel, "ch.tarnwick.quellix.assistant")

using AssistantRules::Failure;
using AssistantRules::Unavailable;

QString transportText(Http::Error error)
{
    switch (error) {
    case Http::Error::Timeout: return QStringLiteral("Das Sprachmodell hat 60 Sekunden lang nichts geschickt.");
    case Http::Error::TooLarge: return QStringLiteral("Die Antwort des Sprachmodells ist zu gross.");
    case Http::Error::Unavailable: return QStringLiteral("Die Netzwerkfunktion fehlt.");
    case Http::Error::Offline:
    case Http::Error::Refused: return QStringLiteral("Das Sprachmodell nimmt unter der eingestellten Adresse keine Verbindung an.");
    default: break;
    }
    return QStringLiteral("Die Verbindung zum Sprachmodell ist abgebrochen.");
}

class OpenAISession final : public ModelSession {
public:
    OpenAISession(OpenAIModel& model, QUrl endpoint, const QString& instructions, ToolRunner tools)
        : m_model(&model), m_endpoint(std::move(endpoint)), m_tools(std::move(tools))
    {
        m_messages.append(ChatProtocol::systemMessage(instructions));
    }
    ~OpenAISession() override { cancel(); }

    void respond(const QString& prompt, Snapshot snapshot, End end) override
    {
        if (responding())
            return;
        m_snapshot = std::move(snapshot);
        m_end = std::move(end);
        m_responding = true;
        ++m_response;
        m_rounds = 0;
        m_earlier.clear();
        m_messages.append(ChatProtocol::userMessage(prompt));
        round();
    }

    bool responding() const override { return m_responding; }

    void cancel() override
    {
        m_responding = false;
        ++m_response;
        m_call.abort();
        m_end = nullptr;
        m_snapshot = nullptr;
    }

private:
    void round()
    {
        ++m_rounds;
        auto stream = std::make_shared<ChatStream>();
        Http::Request request;
        request.method = "POST";
        request.url = ChatProtocol::below(m_endpoint, QStringLiteral("chat/completions"));
        request.headers = {{"Content-Type", "application/json"}, {"Accept", "text/event-stream"}};
        const QString model = m_model ? m_model->modelName() : QString();
        // A session without tools (the dictation clean-up) offers none.
        const bool offerTools = m_tools && m_rounds < OpenAIModel::maxRounds;
        request.body = ChatProtocol::chatBody(model, m_messages, offerTools ? ToolRules::tools()
                                                                             : QList<ChatProtocol::Tool>(), true);
        request.timeoutMs = OpenAIModel::silenceMs;
        request.maxBytes = 4 * ChatStream::maxBytes;
        request.redirects = Http::Redirects::None;
        QPointer<QObject> alive(this);
        request.piece = [this, alive, stream](const QByteArray& piece) {
            if (!alive || !m_responding)
                return;
            if (stream->feed(piece) && m_snapshot)
                m_snapshot(m_earlier + stream->content());
        };
        m_call = Http::send(std::move(request), this, [this, stream](const Http::Reply& reply) {
            if (!m_responding)
                return;
            if (stream->finish() && m_snapshot)
                m_snapshot(m_earlier + stream->content());
            finishRound(reply, *stream);
        });
    }

    void finishRound(const Http::Reply& reply, const ChatStream& stream)
    {
        if (!reply.ok() && reply.error == Http::Error::Aborted)
            return;
        if (reply.status != 0 && (reply.status < 200 || reply.status >= 300)) {
            const ChatProtocol::Outcome outcome = ChatProtocol::classify(reply.status, reply.body);
            return fail(outcome);
        }
        if (!reply.ok()) {
            qCInfo(lcModel) << "chat transfer failed:" << reply.detail;
            return end(ModelError{Failure::other, transportText(reply.error)});
        }
        if (!stream.error().isEmpty())
            return fail(ChatProtocol::classifyStreamError(stream.errorType(), stream.error()));
        if (!stream.done() && stream.finishReason().isEmpty())
            return end(ModelError{Failure::other, transportText(Http::Error::Network)});
        if (!stream.toolCalls().isEmpty() && m_rounds < OpenAIModel::maxRounds) {
            QJsonArray calls;
            for (const ChatStream::ToolCall& call : stream.toolCalls()) {
                const QString id = call.id.isEmpty() ? QStringLiteral("call_%1").arg(call.index) : call.id;
                calls.append(QJsonObject{{QStringLiteral("id"), id},
                                         {QStringLiteral("type"), QStringLiteral("function")},
                                         {QStringLiteral("function"),
                                          QJsonObject{{QStringLiteral("name"), call.name},
                                                      {QStringLiteral("arguments"), call.arguments}}}});
            }
            m_messages.append(ChatProtocol::assistantToolCalls(stream.content(), calls));
            return runTools(stream.toolCalls(), 0, stream.content());
        }
        m_messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                      {QStringLiteral("content"), stream.content()}});
        end(std::nullopt);
    }

    /// Runs the round's tool calls one after the other, each answer in the
    /// conversation before the next call starts, then asks again. A reply
    /// that comes after the response ended or was cancelled is dropped.
    void runTools(const QList<ChatStream::ToolCall>& calls, qsizetype next, const QString& content)
    {
        if (next == calls.size()) {
            if (!content.isEmpty())
                m_earlier += content + u'\n';
            return round();
        }
        const ChatStream::ToolCall& call = calls.at(next);
        const QString id = call.id.isEmpty() ? QStringLiteral("call_%1").arg(call.index) : call.id;
        QPointer<QObject> alive(this);
        const quint64 response = m_response;
        auto answered = std::make_shared<bool>(false);
        ToolReply reply = [this, alive, response, answered, calls, next, content, id,
                           name = call.name](const QString& answer) {
            // A tool ended the conversation, or a newer question took its place.
            if (!alive || *answered || !m_responding || response != m_response)
                return;
            *answered = true;
            m_messages.append(ChatProtocol::toolMessage(id, name, answer));
            runTools(calls, next + 1, content);
        };
        if (m_tools)
            m_tools(call.name, call.arguments, std::move(reply));
        else
            reply(ToolRules::unknownTool(call.name));
    }

    void fail(const ChatProtocol::Outcome& outcome)
    {
        switch (outcome.kind) {
        case ChatProtocol::Outcome::Kind::contextExceeded: return end(ModelError{Failure::contextExceeded, {}});
        case ChatProtocol::Outcome::Kind::loading:
            return end(ModelError{Failure::other, AssistantRules::reason(Unavailable::loading)});
        case ChatProtocol::Outcome::Kind::other: break;
        }
        end(ModelError{Failure::other, outcome.detail});
    }

    void end(const std::optional<ModelError>& error)
    {
        m_responding = false;
        End done = std::move(m_end);
        m_end = nullptr;
        m_snapshot = nullptr;
        if (done)
            done(error);
    }

    QPointer<OpenAIModel> m_model;
    QUrl m_endpoint;
    ToolRunner m_tools;
    QJsonArray m_messages;
    Snapshot m_snapshot;
    End m_end;
    Http::Call m_call;
    QString m_earlier;
    int m_rounds = 0;
    /// Counts the responses, so a late tool reply finds its own ended.
    quint64 m_response = 0;
    bool m_responding = false;
};

/// A session that cannot reach a model: every answer fails with the reason.
class RefusedSession final : public ModelSession {
public:
    explicit RefusedSession(QString why) : m_why(std::move(why)) {}
    void respond(const QString&, Snapshot, End end) override
    {
        if (end)
            end(ModelError{Failure::other, m_why});
    }
    bool responding() const override { return false; }
    void cancel() override {}

private:
    QString m_why;
};

} // namespace

OpenAIModel::OpenAIModel(Settings settings, QObject* parent)
    : m_settings(std::move(settings)), m_state(AssistantState::unavailable(AssistantRules::reason(Unavailable::notReachable)))
{
    setParent(parent);
}

OpenAIModel::~OpenAIModel() = default;

std::optional<QUrl> OpenAIModel::endpoint(QString* why) const
{
    const Config config = m_settings ? m_settings() : Config{};
    if (config.endpoint.isEmpty()) {
        if (why)
            *why = AssistantRules::reason(Unavailable::noAddress);
        return std::nullopt;
    }
    if (!AssistantRules::endpointAllowed(config.endpoint)) {
        if (why)
            *why = AssistantRules::reason(Unavailable::notLocal);
        return std::nullopt;
    }
    return config.endpoint;
}

QString OpenAIModel::modelName() const
{
    const QString chosen = m_settings ? m_settings().model.trimmed() : QString();
    return chosen.isEmpty() ? m_firstModel : chosen;
}

void OpenAIModel::refresh(std::function<void()> done)
{
    QString why;
    const std::optional<QUrl> url = endpoint(&why);
    if (!url) {
        setState(AssistantState::unavailable(why));
        if (done)
            done();
        return;
    }
    delete m_probe;
    m_probe = new QObject(this);
    Http::Request request;
    request.url = ChatProtocol::below(*url, QStringLiteral("models"));
    request.timeoutMs = 3000;
    request.maxBytes = 1024 * 1024;
    request.redirects = Http::Redirects::None;
    QObject* probe = m_probe;
    Http::send(std::move(request), probe, [this, probe, done = std::move(done)](const Http::Reply& reply) {
        probe->deleteLater();
        if (m_probe == probe)
            m_probe = nullptr;
        if (reply.success()) {
            const QStringList ids = ChatProtocol::modelIds(reply.body);
            m_firstModel = ids.isEmpty() ? QString() : ids.constFirst();
            setState(AssistantState::available());
        } else if (reply.status == 503) {
            setState(AssistantState::unavailable(AssistantRules::reason(Unavailable::loading)));
        } else {
            qCDebug(lcModel) << "model probe failed:" << reply.status << reply.detail;
            setState(AssistantState::unavailable(AssistantRules::reason(Unavailable::notReachable)));
        }
        if (done)
            done();
    });
}

std::unique_ptr<ModelSession> OpenAIModel::makeSession(const QString& instructions, ToolRunner tools)
{
    QString why;
    const std::optional<QUrl> url = endpoint(&why);
    if (!url)
        return std::make_unique<RefusedSession>(why);
    return std::make_unique<OpenAISession>(*this, *url, instructions, std::move(tools));
}

void OpenAIModel::setState(const AssistantState& state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
