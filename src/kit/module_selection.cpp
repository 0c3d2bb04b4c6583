#include "kit/module_selection.h"

QList<ModuleSelection::Section> ModuleSelection::sections(const QString& query)
{
    QList<Section> out;
    for (Module::Group group : Module::allGroups()) {
        Section section{group, Module::rawValue(group), {}};
        for (Module m : Module::allCases()) {
            if (m.group() == group && m.matches(query))
                section.modules << m;
        }
        if (!section.modules.isEmpty())
            out << section;
    }
    return out;
}

ModuleSet ModuleSelection::toggled(const ModuleSet& selection, Module module, bool on)
{
    ModuleSet out = selection;
    if (on)
        out.insert(module);
    else
        out.remove(module);
    return out;
}
