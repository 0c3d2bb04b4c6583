// The executable's entry point. "--hook" runs the coding agent's hook client
// on the core library alone; every other mode opens the GUI library, so the
// hook path never loads QtGui or QtWidgets.

#include "core/paths.h"
#include "features/agent/service/hook_cli.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    Paths::setArgv0(argc > 0 ? argv[0] : nullptr);
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hook") == 0)
            return HookCLI::run();
    }
    // Next to the executable in the build tree, in ../lib/quellix when
    // installed; full paths, since some loaders (sanitizer runtimes) ignore
    // the executable's run path for dlopen.
    void* gui = nullptr;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        dir.resize(dir.rfind('/') + 1);
        for (const char* candidate : {"libquellix_gui.so", "../lib/quellix/libquellix_gui.so"}) {
            gui = ::dlopen((dir + candidate).c_str(), RTLD_NOW | RTLD_GLOBAL);
            if (gui)
                break;
        }
    }
    if (!gui)
        gui = ::dlopen("libquellix_gui.so", RTLD_NOW | RTLD_GLOBAL);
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
