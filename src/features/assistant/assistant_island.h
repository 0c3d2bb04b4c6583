#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class Assistant;
class SpokenQuestion;

/// The assistant as the island shows it: its card while it is asked for
/// (with the assistant module on), the page "assistant", and the end of a
/// spoken conversation when the island closes. The assistant and the spoken
/// question outlive the part. Main thread only.
class AssistantIsland final : public IslandAssistant {
public:
    AssistantIsland(IslandReach<Assistant> assistant, IslandReach<SpokenQuestion> voice);

    void watch(QObject* context, std::function<void()> changed) override;
    bool showsCard() const override;
    QWidget* card(QWidget* parent) override;
    QWidget* page(QWidget* parent) override;
    void endConversation() override;

private:
    IslandReach<Assistant> m_assistant;
    IslandReach<SpokenQuestion> m_voice;
};

QUELLIX_EXPORT_END
