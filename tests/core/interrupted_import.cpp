// The program's own importer in a process of its own, for a test that kills
// it at a chosen step:
//
//   interrupted_import import <archive> <data folder> <settings suite> <step>
//     runs one import; at its <step>-th rename or removal of a file it writes
//     "stopped <step>" to stdout and waits there for good, before that call
//     runs. An import that ends first writes "done <steps>".
//   interrupted_import finish <data folder> <settings suite>
//     does what the next start does and writes what the user reads.
//
// The steps are counted where the program's libraries call the C library:
// this executable defines rename, renameat, renameat2, unlink and unlinkat,
// which the dynamic linker then binds for every library it loads.

#include "core/backup.h"
#include "core/defaults.h"
#include "settings/backup_readers.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> counting{false};
std::atomic<int> steps{0};
int stopAt = 0;

void step()
{
    if (!counting.load())
        return;
    const int now = ++steps;
    if (now != stopAt)
        return;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "stopped %d\n", now);
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, size_t(n));
    for (;;)
        ::pause();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept
{
    step();
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

__attribute__((visibility("default"))) int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    step();
    return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, 0));
}

__attribute__((visibility("default"))) int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept
{
    step();
    return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

__attribute__((visibility("default"))) int unlink(const char* path) noexcept
{
    step();
    return int(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

__attribute__((visibility("default"))) int unlinkat(int dir, const char* path, int flags) noexcept
{
    step();
    return int(::syscall(SYS_unlinkat, dir, path, flags));
}

} // extern "C"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("import")) {
        stopAt = args.at(5).toInt();
        Defaults settings(args.at(4));
        const StoreReaders readers;
        counting = true;
        const Backup::ImportResult result = Backup::importBackup(args.at(2), args.at(3), settings, args.at(4), readers);
        counting = false;
        std::printf("done %d\n%s\n", steps.load(), qPrintable(result.summary()));
        return result.ok() ? 0 : 1;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("finish")) {
        Defaults settings(args.at(3));
        std::printf("%s\n", qPrintable(Backup::finishInterruptedImport(args.at(2), settings)));
        return 0;
    }
    std::fputs("usage: interrupted_import import <archive> <data> <suite> <step> | finish <data> <suite>\n", stderr);
    return 2;
}
