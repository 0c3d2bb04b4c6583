// The executable's entry point. "--hook" runs the coding agent's hook client
// on the core library alone; every other mode opens the GUI library, so the
// hook path never loads QtGui or QtWidgets.

#include "core/hook_cli.h"
#include "core/paths.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    Paths::setArgv0(argc > 0 ? argv[0] : nullptr);
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hook") == 0)
            return HookCLI::run();
    }
    // Found through the executable's run path ($ORIGIN in the build tree,
    // ../lib/quellix when installed).
    void* gui = ::dlopen("libquellix_gui.so", RTLD_NOW | RTLD_GLOBAL);
    if (!gui) {
        std::fprintf(stderr, "quellix: Programmbibliothek fehlt: %s\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(gui, "quellix_gui_main"));
    if (!entry) {
        std::fprintf(stderr, "quellix: Programmbibliothek unvollständig: %s\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv);
}
