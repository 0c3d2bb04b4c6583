#include "features/zeru/zeru_island.h"

#include "core/prefs.h"
#include "features/zeru/views/zeru_panel.h"
#include "features/zeru/zeru_model.h"

ZeruIsland::ZeruIsland(IslandReach<ZeruModel> model) : m_model(model) {}

void ZeruIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_model(), &ZeruModel::filesChanged, context, changed);
    // The panel changes its content on these itself; the island measures it
    // afterwards, on the next turn of the event loop.
    for (auto signal : {&ZeruModel::busyChanged, &ZeruModel::resultsChanged, &ZeruModel::errorChanged,
                        &ZeruModel::showToolsChanged})
        QObject::connect(&m_model(), signal, context, changed, Qt::QueuedConnection);
}

bool ZeruIsland::showsCard() const
{
    return !m_model().files().isEmpty();
}

QWidget* ZeruIsland::card(QWidget* parent)
{
    return new ZeruPanel(m_model(), parent);
}

bool ZeruIsland::takesFiles() const
{
    return Prefs::shared().modules().contains(Module::zeru);
}

void ZeruIsland::load(const QList<QUrl>& urls)
{
    m_model().load(urls);
}

bool ZeruIsland::busy() const
{
    return m_model().busy();
}
