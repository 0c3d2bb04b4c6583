#include "features/assistant/assistant_island.h"

#include "core/prefs.h"
#include "features/assistant/assistant.h"
#include "features/assistant/spoken_question.h"
#include "features/assistant/views/assistant_card.h"

#include <utility>

AssistantIsland::AssistantIsland(IslandReach<Assistant> assistant, IslandIfMade<Assistant> made,
                                 IslandReach<SpokenQuestion> voice, IslandReach<VoiceController> chords)
    : m_assistant(assistant), m_made(made), m_voice(voice), m_chords(chords)
{
}

void AssistantIsland::connectTo(QObject* context, const std::function<void()>& changed)
{
    Assistant& assistant = m_assistant();
    QObject::connect(&assistant, &Assistant::visibleChanged, context, changed);
    // Answers grow the card; the island measures it again afterwards.
    QObject::connect(&assistant, &Assistant::turnsChanged, context, changed, Qt::QueuedConnection);
}

void AssistantIsland::watch(QObject* context, std::function<void()> changed)
{
    m_waiting.watch(m_made() != nullptr, context, std::move(changed));
}

void AssistantIsland::follow()
{
    m_waiting.follow();
}

bool AssistantIsland::showsCard() const
{
    const Assistant* assistant = m_made();
    return assistant && Prefs::shared().modules().contains(Module::assistant) && assistant->visible();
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
    // None made, none going on.
    if (Assistant* assistant = m_made())
        assistant->setConversationActive(false);
}
