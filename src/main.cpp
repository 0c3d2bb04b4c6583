// The executable's entry point, free of Qt: "--hook" forwards the coding
// agent's events that wait for nothing with the C library alone, and opens
// the core library only for an event that waits for an answer; "--version"
// and "--intent" open the core library, every other mode the GUI library.

#include "app/command_line.h"
#include "features/agent/service/hook_cli.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

/// Opened lazily: symbols are bound when first called, not all at start.
/// Opened locally, too: the loader then looks each symbol up in the libraries
/// the opened one links, Qt's among the first, instead of first passing every
/// library opened before, as it would for globally opened ones. Nothing looks
/// the program's symbols up by name but through the handle.
/// Next to the executable in the build tree, in ../lib/quellix when
/// installed; full paths, since some loaders (sanitizer runtimes) ignore the
/// executable's run path for dlopen.
void* openLibrary(const std::string& name)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        dir.resize(dir.rfind('/') + 1);
        for (const std::string& candidate : {name, "../lib/quellix/" + name}) {
            if (void* library = ::dlopen((dir + candidate).c_str(), RTLD_LAZY | RTLD_LOCAL))
                return library;
        }
    }
    return ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

/// An entry of the core library; nullptr (and a line on standard error
/// unless `quiet`) when it cannot be opened.
void* coreEntry(const char* name, bool quiet = false)
{
    void* core = openLibrary("libquellix_core.so");
    void* entry = core ? ::dlsym(core, name) : nullptr;
    if (!entry && !quiet)
        std::fprintf(stderr, "quellix: Programmbibliothek fehlt: %s\n", ::dlerror());
    return entry;
}

/// `--intent` talks to the running copy over the session bus: the core
/// library has D-Bus and no GUI library.
int runIntent(int argc, char** argv)
{
    auto entry = reinterpret_cast<int (*)(int, char**)>(coreEntry("quellix_intent_main"));
    return entry ? entry(argc, argv) : 1;
}

/// The hook: an event that waits for nothing never leaves the plain path;
/// the others need the protocol's full reader and the reply's printing.
/// Silent whatever fails (see HookCLI).
int runHook()
{
    const std::string input = HookCLI::readInput();
    if (HookCLI::forward(input) == HookCLI::Route::done)
        return 0;
    auto entry = reinterpret_cast<int (*)(const char*, std::size_t)>(coreEntry("quellix_hook_answer", true));
    return entry ? entry(input.data(), input.size()) : 0;
}

/// Takes the one-copy lock and starts listening on the agent socket before
/// the GUI library is opened (see early_start.h). Until the application
/// installs its handlers, SIGTERM and SIGINT wait: a stop asked for while the
/// windows come up then ends the program through its ordinary quit path.
void claimStart()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    void* core = openLibrary("libquellix_core.so");
    using Claim = bool (*)();
    if (auto claim = core ? reinterpret_cast<Claim>(::dlsym(core, "quellix_claim_start")) : nullptr)
        claim();
}

} // namespace

int main(int argc, char** argv)
{
    using CommandLine::Mode;
    const Mode mode = CommandLine::mode(argc, argv);
    switch (mode) {
    case Mode::hook:
        return runHook();
    case Mode::help:
        std::fputs(CommandLine::helpText().c_str(), stdout);
        return 0;
    case Mode::version: {
        // The release an install folder names, so an updated copy reports itself.
        auto entry = reinterpret_cast<int (*)(const char*)>(coreEntry("quellix_print_version"));
        return entry ? entry(QUELLIX_VERSION) : 1;
    }

    case Mode::app:
    case Mode::gallery:
        // Said here, before the window system's libraries are even loaded.
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
            std::fprintf(stderr, "%s\n", CommandLine::noDisplayText);
            return 1;
        }
        if (const char* plugin = CommandLine::platformPlugin(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                                             std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY")))
            ::setenv("QT_QPA_PLATFORM", plugin, 1);
        if (mode == Mode::app)
            claimStart();
        break;
    case Mode::intent:
        return runIntent(argc, argv);
    case Mode::selfTest:
    case Mode::action:
        break;
    }
    void* gui = openLibrary("libquellix_gui.so");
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
