#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class Assistant;
class SpokenQuestion;
class VoiceController;

/// The assistant as the island shows it: its card while it is asked for
/// (with the assistant module on), the page "assistant", and the end of a
/// spoken conversation when the island closes. The card shows what the
/// microphone and the voice chords hear. The assistant and both voice
/// inputs outlive the part. Main thread only.
class AssistantIsland final : public IslandAssistant {
public:
    AssistantIsland(IslandReach<Assistant> assistant, IslandReach<SpokenQuestion> voice,
                    IslandReach<VoiceController> chords);

    void watch(QObject* context, std::function<void()> changed) override;
    bool showsCard() const override;
    QWidget* card(QWidget* parent) override;
    QWidget* page(QWidget* parent) override;
    void endConversation() override;

private:
    IslandReach<Assistant> m_assistant;
    IslandReach<SpokenQuestion> m_voice;
    IslandReach<VoiceController> m_chords;
};

QUELLIX_EXPORT_END
