#include "core/module_library.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <dlfcn.h>
#include <unistd.h>
#include <string>

Q_LOGGING_CATEGORY(lcModules, "ch.tarnwick.quellix.modules")

namespace ModuleLibrary {

namespace {

/// The folder of the core library, with its slash; empty when unknown.
/// Looked up once: dladdr waits for the loader's lock, which a module
/// opening on a worker thread holds for as long as that takes (the media
/// libraries, hundreds of milliseconds on a busy core), and the main thread
/// asks whether a module is installed while it builds a page.
const std::string& ownFolder()
{
    static const std::string folder = [] {
        std::string found;
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&findSymbol), &info) != 0 && info.dli_fname) {
            found = info.dli_fname;
            const auto slash = found.rfind('/');
            found = slash == std::string::npos ? std::string() : found.substr(0, slash + 1);
        }
        return found;
    }();
    return folder;
}

} // namespace

bool installed(const char* file)
{
    const std::string folder = ownFolder();
    return !folder.empty() && ::access((folder + file).c_str(), R_OK) == 0;
}

void reportMissing(const char* file, const QString& why)
{
    qCWarning(lcModules).noquote() << file << "not loaded:" << why;
}

void* findSymbol(const char* file, const char* name, QString* error)
{
    const std::string folder = ownFolder();
    void* module = ::dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        module = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    void* found = module ? ::dlsym(module, name) : nullptr;
    if (!found && error)
        *error = QString::fromLocal8Bit(::dlerror());
    return found;
}

void openInBackground(QObject* context, std::function<void()> open, std::function<void()> then)
{
    QThreadPool::globalInstance()->start(
        [context = QPointer<QObject>(context), open = std::move(open), then = std::move(then)]() mutable {
            open();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context = std::move(context), then = std::move(then)] {
                    if (context)
                        then();
                },
                Qt::QueuedConnection);
        });
}

} // namespace ModuleLibrary
