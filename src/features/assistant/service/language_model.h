#pragma once

#include "kit/export.h"

#include "features/assistant/rules/assistant_rules.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// Why a response ended without an answer.
struct ModelError {
    AssistantRules::Failure failure = AssistantRules::Failure::other;
    /// Completes "Das hat nicht geklappt: …" for other failures; plain text.
    QString detail;
};

/// Takes the German reply of one tool call for the model.
using ToolReply = std::function<void(const QString& answer)>;
/// Runs one tool call of the model on the main thread: the tool's name and
/// the JSON text of its arguments in; `reply` is called once, at once or
/// later (a tool that waits for a calendar), on the main thread.
using ToolRunner = std::function<void(const QString& name, const QString& arguments, ToolReply reply)>;

/// One conversation with the model: it keeps the messages so far, so a
/// follow-up question has the earlier ones as context. Main thread only.
class ModelSession : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::function<void(const QString& textSoFar)>;
    using End = std::function<void(const std::optional<ModelError>& error)>;

    /// Streams the answer to `prompt`: `snapshot` gets the whole text so far
    /// each time it grows, `end` is called once (no error: the answer is
    /// complete). Not while responding().
    virtual void respond(const QString& prompt, Snapshot snapshot, End end) = 0;
    virtual bool responding() const = 0;
    /// Ends a running response; its `end` is not called.
    virtual void cancel() = 0;
};

/// The language model the assistant asks. `state()` is the last known
/// availability; refresh() checks again in the background and emits
/// stateChanged() when it differs. Main thread only.
class LanguageModel : public QObject {
    Q_OBJECT
public:
    virtual AssistantState state() const = 0;
    /// Checks again in the background; `done` (may be empty) runs once the
    /// answer is in.
    virtual void refresh(std::function<void()> done) = 0;
    void refresh() { refresh(nullptr); }
    /// A new conversation with these instructions and tools.
    virtual std::unique_ptr<ModelSession> makeSession(const QString& instructions, ToolRunner tools) = 0;

Q_SIGNALS:
    void stateChanged();
};

QUELLIX_EXPORT_END
