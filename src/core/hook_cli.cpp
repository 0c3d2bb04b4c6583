#include "core/hook_cli.h"

#include <unistd.h>

namespace HookCLI {

int run()
{
    // Drain standard input so that the agent never blocks writing the event.
    char buffer[65536];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}

} // namespace HookCLI
