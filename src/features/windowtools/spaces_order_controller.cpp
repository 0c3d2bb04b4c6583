#include "features/windowtools/spaces_order_controller.h"

#include "core/defaults.h"
#include "core/paths.h"
#include "features/windowtools/rules/spaces_order_plan.h"
#include "platform/workspace_order.h"

#include <memory>

SpacesOrderController& SpacesOrderController::shared()
{
    static const std::unique_ptr<WorkspaceOrder> desktop = WorkspaceOrder::create();
    static auto* instance = new SpacesOrderController(*desktop, Defaults::standard(), Paths::isOverridden());
    return *instance;
}

SpacesOrderController::SpacesOrderController(WorkspaceOrder& desktop, Defaults& store, bool overridden)
    : m_desktop(desktop), m_store(store), m_overridden(overridden)
{
}

bool SpacesOrderController::available() const { return m_desktop.available(); }

QString SpacesOrderController::keepsItselfText()
{
    return QStringLiteral("Dieser Desktop ordnet seine Arbeitsflächen nicht selbst um: Ihre Reihenfolge bleibt, wie du sie "
                          "angelegt hast. Eine feste Reihenfolge schaltet Quellix nur unter GNOME ein (dynamische "
                          "Arbeitsflächen aus).");
}

void SpacesOrderController::setEnabled(bool on)
{
    if (m_overridden || !m_desktop.available())
        return;
    if (!on) {
        restore();
        return;
    }
    // The value found before the first take-over is the one handed back,
    // however often the feature is applied since.
    if (!m_store.boolValue(QString::fromLatin1(backupKey))) {
        const SpacesOrderPlan::Backup backup = SpacesOrderPlan::backupOf(m_desktop.rearranges());
        m_store.set(QString::fromLatin1(hadValueKey), backup.hadValue);
        m_store.set(QString::fromLatin1(valueKey), backup.value);
        m_store.set(QString::fromLatin1(backupKey), true);
    }
    m_desktop.setRearranges(false);
}

void SpacesOrderController::restore()
{
    // A backup taken on another desktop waits for it.
    if (m_overridden || !m_desktop.available() || !m_store.boolValue(QString::fromLatin1(backupKey)))
        return;
    const SpacesOrderPlan::Backup backup{m_store.boolValue(QString::fromLatin1(hadValueKey)),
                                         m_store.boolValue(QString::fromLatin1(valueKey))};
    if (const auto value = SpacesOrderPlan::restored(backup, m_desktop.rearranges()))
        m_desktop.setRearranges(*value);
    m_store.remove(QString::fromLatin1(backupKey));
    m_store.remove(QString::fromLatin1(hadValueKey));
    m_store.remove(QString::fromLatin1(valueKey));
}
