#pragma once

#include "kit/export.h"

#include "features/assistant/service/language_model.h"

#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The language model of an OpenAI-compatible server the user runs on this
/// computer (Ollama, llama.cpp): `GET {endpoint}/models` for the state and a
/// streamed `POST {endpoint}/chat/completions` with the tools for answers.
/// Tool calls are run between rounds and answered as `role: "tool"`. Only
/// loopback endpoints are used; anything else is refused before a byte is
/// sent. Main thread only; the transfers run in the background.
class OpenAIModel final : public LanguageModel {
    Q_OBJECT
public:
    struct Config {
        QUrl endpoint;
        /// Empty: the first model the server lists.
        QString model;
    };
    using Settings = std::function<Config()>;

    /// No data for this long fails a response.
    static constexpr int silenceMs = 60000;
    /// Tool rounds of one answer before it is ended.
    static constexpr int maxRounds = 5;

    explicit OpenAIModel(Settings settings, QObject* parent = nullptr);
    ~OpenAIModel() override;

    AssistantState state() const override { return m_state; }
    /// Probes the server; `done` runs with the state known (the self test
    /// and one-shot answers wait for it).
    void refresh(std::function<void()> done) override;
    using LanguageModel::refresh;
    std::unique_ptr<ModelSession> makeSession(const QString& instructions, ToolRunner tools) override;

    /// The configured endpoint, or why it cannot be used.
    std::optional<QUrl> endpoint(QString* why) const;
    /// The model named in the settings, else the first the server listed.
    QString modelName() const;

private:
    void setState(const AssistantState& state);

    Settings m_settings;
    AssistantState m_state;
    QString m_firstModel;
    QObject* m_probe = nullptr;
};

QUELLIX_EXPORT_END
