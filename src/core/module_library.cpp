#include "core/module_library.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <dlfcn.h>
#include <string>

namespace ModuleLibrary {

void* symbol(const char* file, const char* name, QString* error)
{
    std::string folder;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&symbol), &info) != 0 && info.dli_fname) {
        folder = info.dli_fname;
        const auto slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    }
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
