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
/// inputs outlive the part. The closed island needs no assistant for its
/// first picture: until one is made, nothing is shown of it, and the
/// watchers follow it from follow() on, which makes it. Main thread only.
class AssistantIsland final : public IslandAssistant {
public:
    AssistantIsland(IslandReach<Assistant> assistant, IslandIfMade<Assistant> made, IslandReach<SpokenQuestion> voice,
                    IslandReach<VoiceController> chords);

    /// Makes the assistant if nobody has yet, and tells the watchers that
    /// waited for it of it from now on (and once at once).
    void follow();

    void watch(QObject* context, std::function<void()> changed) override;
    bool showsCard() const override;
    QWidget* card(QWidget* parent) override;
    QWidget* page(QWidget* parent) override;
    void endConversation() override;

private:
    void connectTo(QObject* context, const std::function<void()>& changed);

    IslandReach<Assistant> m_assistant;
    IslandIfMade<Assistant> m_made;
    IslandLateWatchers m_waiting{[this](QObject* context, const std::function<void()>& changed) {
        connectTo(context, changed);
    }};
    IslandReach<SpokenQuestion> m_voice;
    IslandReach<VoiceController> m_chords;
};

QUELLIX_EXPORT_END
