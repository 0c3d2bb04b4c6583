#pragma once

#include "features/assistant/assistant.h"
#include "features/assistant/service/language_model.h"

#include <QList>
#include <QPointer>

/// A model whose answers the test writes: each session records its prompt
/// and streams what the test sends, when the test sends it.
class ScriptedSession final : public ModelSession {
public:
    void respond(const QString& prompt, Snapshot snapshot, End end) override
    {
        prompts.append(prompt);
        m_snapshot = std::move(snapshot);
        m_end = std::move(end);
    }
    bool responding() const override { return bool(m_end); }
    void cancel() override
    {
        m_snapshot = nullptr;
        m_end = nullptr;
        ++cancelled;
    }
    void snapshot(const QString& text)
    {
        if (m_snapshot)
            m_snapshot(text);
    }
    void end(const std::optional<ModelError>& error = std::nullopt)
    {
        End done = std::move(m_end);
        m_end = nullptr;
        m_snapshot = nullptr;
        if (done)
            done(error);
    }

    QStringList prompts;
    int cancelled = 0;

private:
    Snapshot m_snapshot;
    End m_end;
};

class ScriptedModel final : public LanguageModel {
public:
    AssistantState state() const override { return current; }
    void refresh(std::function<void()> done) override
    {
        ++refreshes;
        if (done)
            done();
    }
    using LanguageModel::refresh;
    std::unique_ptr<ModelSession> makeSession(const QString& instructions, ToolRunner) override
    {
        lastInstructions = instructions;
        auto session = std::make_unique<ScriptedSession>();
        sessions.append(session.get());
        return session;
    }
    /// The newest session, or null once the assistant has dropped it.
    ScriptedSession* last() const { return sessions.isEmpty() ? nullptr : sessions.constLast().data(); }

    AssistantState current = AssistantState::available();
    int refreshes = 0;
    QString lastInstructions;
    QList<QPointer<ScriptedSession>> sessions;
};

/// The surroundings of a spoken conversation as a test sets them: whether
/// the island is open, whether listening again starts, the two settings;
/// it counts what the assistant asks of it.
struct ScriptedConversation final : Assistant::Conversation {
    bool islandOpen() const override { return open; }
    bool listenAgain() override
    {
        ++listened;
        return canListen;
    }
    bool conversationMode() const override { return mode; }
    bool speaksAnswers() const override { return speaks; }
    void showAnswer() override { ++shown; }

    bool open = true;
    bool canListen = true;
    bool mode = true;
    bool speaks = true;
    int listened = 0;
    int shown = 0;
};
