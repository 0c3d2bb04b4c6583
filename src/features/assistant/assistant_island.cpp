#include "features/assistant/assistant_island.h"

#include "core/prefs.h"
#include "features/assistant/assistant.h"
#include "features/assistant/spoken_question.h"
#include "features/assistant/views/assistant_card.h"

AssistantIsland::AssistantIsland(IslandReach<Assistant> assistant, IslandReach<SpokenQuestion> voice,
                                 IslandReach<VoiceController> chords)
    : m_assistant(assistant), m_voice(voice), m_chords(chords)
{
}

void AssistantIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_assistant(), &Assistant::visibleChanged, context, changed);
    // Answers grow the card; the island measures it again afterwards.
    QObject::connect(&m_assistant(), &Assistant::turnsChanged, context, changed, Qt::QueuedConnection);
}

bool AssistantIsland::showsCard() const
{
    return Prefs::shared().modules().contains(Module::assistant) && m_assistant().visible();
}

QWidget* AssistantIsland::card(QWidget* parent)
{
    // The model server is asked again whenever the card is built: the
    // network module opens only once someone looks at the assistant.
    m_assistant().model().refresh();
    m_voice().refresh();
    return new AssistantCard(m_assistant(), &m_voice(), &m_chords(), parent);
}

QWidget* AssistantIsland::page(QWidget* parent)
{
    return card(parent);
}

void AssistantIsland::endConversation()
{
    m_assistant().setConversationActive(false);
}
