// Every test runs in a home, settings and data folder of its own, which the
// runner (scripts/run-test.sh, what ctest starts) makes for it: many of them
// make and remove files there, one removes its whole home folder. Started
// by hand in the user's own environment it would do that to the user's
// files, so before anything else it refuses to run there.

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/// Whether `path` names the same folder as the account's own home.
bool isAccountHome(const char* path)
{
    const passwd* account = ::getpwuid(::getuid());
    if (!path || !*path || !account || !account->pw_dir)
        return true; // no home of its own: the library would pick the account's
    char a[PATH_MAX], b[PATH_MAX];
    if (!::realpath(path, a) || !::realpath(account->pw_dir, b))
        return std::strcmp(path, account->pw_dir) == 0;
    return std::strcmp(a, b) == 0;
}

const bool sealed = [] {
    if (!isAccountHome(std::getenv("HOME")))
        return true;
    std::fprintf(stderr,
                 "This test makes and removes files in its home folder, and HOME is your own.\n"
                 "Run it with ctest, or as scripts/run-test.sh <test executable> [test functions].\n");
    std::_Exit(2);
}();

} // namespace
