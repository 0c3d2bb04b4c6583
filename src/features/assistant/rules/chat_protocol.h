#pragma once

#include "kit/export.h"

#include "features/assistant/rules/assistant_rules.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Requests to and answers of an OpenAI-compatible model server (Ollama,
/// llama.cpp, and others with `/v1/models` and `/v1/chat/completions`).
/// Pure; any thread.
namespace ChatProtocol {

/// One argument of a tool as the model sees it.
struct Parameter {
    enum class Type { string, integer, boolean };
    QString name;
    Type type = Type::string;
    QString description;
    /// A range guide for integers (inclusive), shown to the model.
    std::optional<qint64> minimum;
    std::optional<qint64> maximum;
};

/// A tool offered to the model: name, German description, arguments.
struct Tool {
    QString name;
    QString description;
    QList<Parameter> parameters;
};

/// The "tools" array of a request.
QJsonArray toolsJson(const QList<Tool>& tools);

/// A streamed chat request for `model` with the messages so far.
QByteArray chatBody(const QString& model, const QJsonArray& messages, const QList<Tool>& tools, bool stream);

/// Message objects of the conversation.
QJsonObject systemMessage(const QString& text);
QJsonObject userMessage(const QString& text);
/// The model's turn that asked for tools, as the server expects it back.
QJsonObject assistantToolCalls(const QString& content, const QJsonArray& calls);
/// The answer of one tool call.
QJsonObject toolMessage(const QString& callId, const QString& name, const QString& text);

/// The model ids of a `GET /models` answer ("data": [{"id": …}] or Ollama's
/// "models": [{"name": …}]); empty for anything else.
QStringList modelIds(const QByteArray& body);

/// What an answer that is no stream means: a status and body of the server.
struct Outcome {
    enum class Kind { contextExceeded, loading, other };
    Kind kind = Kind::other;
    /// The server's message, plain, for "Das hat nicht geklappt: …".
    QString detail;
};
Outcome classify(int status, const QByteArray& body);
/// The same for an error object found inside a stream.
Outcome classifyStreamError(const QString& type, const QString& message);

/// The URL below the endpoint ("http://127.0.0.1:11434/v1" + "models").
QUrl below(const QUrl& endpoint, const QString& path);

} // namespace ChatProtocol

QUELLIX_EXPORT_END
