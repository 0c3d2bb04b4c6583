#include "app/coordinator.h"

#include "core/paths.h"

Coordinator& Coordinator::shared()
{
    static Coordinator* coordinator = new Coordinator;
    return *coordinator;
}

void Coordinator::start()
{
    if (m_started)
        return;
    m_started = true;
    Paths::ensureDataDirectory();
}

void Coordinator::stopAll()
{
}
