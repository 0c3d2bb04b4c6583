#include "kit/setup_permissions.h"

#include <QSet>

QList<Permission> SetupPermissions::required(const ModuleSet& m, const TileSet& t)
{
    auto any = [&m](std::initializer_list<Module::Value> list) {
        for (Module::Value v : list) {
            if (m.contains(v))
                return true;
        }
        return false;
    };
    const bool island = m.contains(Module::island);
    QSet<Permission> needed;
    if (any({Module::linara, Module::voice, Module::keys, Module::snippets, Module::mouse, Module::finder,
             Module::quitProtection, Module::autoQuit, Module::windowTools, Module::cleaning}))
        needed.insert(Permission::accessibility);
    if (m.contains(Module::today) || (island && t.contains(TileKind::nextEvent)))
        needed.insert(Permission::calendar);
    if (island && t.contains(TileKind::reminders))
        needed.insert(Permission::reminders);
    if (m.contains(Module::voice)) {
        needed.insert(Permission::microphone);
        needed.insert(Permission::speech);
    }
    if (any({Module::screenshots, Module::ocr}))
        needed.insert(Permission::screenRecording);
    if (m.contains(Module::dial))
        needed.insert(Permission::audioCapture);

    QList<Permission> out;
    for (Permission p : Permissions::all()) {
        if (needed.contains(p))
            out << p;
    }
    return out;
}
