#include "features/systemtools/focus_mode.h"

#include "core/prefs.h"
#include "features/systemtools/system_controls.h"

#include <QPointer>

FocusMode& FocusMode::shared()
{
    static auto* mode = new FocusMode(SystemControls::shared(), Prefs::shared());
    return *mode;
}

FocusMode::FocusMode(SystemControls& controls, Prefs& prefs, QObject* parent)
    : QObject(parent), m_controls(controls), m_prefs(prefs)
{
}

void FocusMode::began()
{
    const FocusRules rules = m_prefs.focusRules();
    const quint64 generation = ++m_generation;
    m_starting = true;
    QPointer<FocusMode> self(this);
    m_controls.refresh([self, rules, generation] {
        // An end that came first cancelled this start.
        if (!self || generation != self->m_generation)
            return;
        self->m_starting = false;
        const SystemControls& c = self->m_controls;
        const FocusSnapshot snapshot{c.darkMode(), c.desktopIconsHidden(), c.keepAwake(), c.doNotDisturb()};
        self->m_before = snapshot;
        self->m_applied = rules;
        self->run(FocusPlan::start(rules, snapshot));
        Q_EMIT self->startApplied();
    });
}

void FocusMode::ended()
{
    if (m_starting) {
        // Nothing was switched yet, so nothing is to undo.
        m_starting = false;
        ++m_generation;
        return;
    }
    if (!m_before)
        return;
    const FocusSnapshot before = *m_before;
    m_before.reset();
    run(FocusPlan::end(m_applied, before));
}

void FocusMode::run(const QList<FocusPlan::Action>& actions)
{
    using K = FocusPlan::Action::Kind;
    for (const FocusPlan::Action& action : actions) {
        switch (action.kind) {
        case K::setDarkMode:
            m_controls.setDarkMode(action.on);
            break;
        case K::setDesktopIconsHidden:
            m_controls.setDesktopIconsHidden(action.on);
            break;
        case K::setKeepAwake:
            m_controls.setKeepAwake(action.on);
            break;
        case K::setDoNotDisturb:
            m_controls.setDoNotDisturb(action.on);
            break;
        }
    }
}

bool FocusMode::canApply(Rule rule) const
{
    switch (rule) {
    case Rule::doNotDisturb:
        return m_controls.canToggleFocus();
    case Rule::darkMode:
        return m_controls.canSetDarkMode();
    case Rule::hideDesktopIcons:
        return m_controls.canHideDesktopIcons();
    case Rule::keepAwake:
        return m_controls.canKeepAwake();
    }
    return false;
}

void FocusMode::watch(QObject* context, std::function<void()> changed) const
{
    QObject::connect(&m_controls, &SystemControls::capabilitiesChanged, context, std::move(changed));
}
