#include "core/module_library.h"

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

const void* table(const char* file, const char* name, QString* error)
{
    using Entry = const void* (*)();
    auto entry = reinterpret_cast<Entry>(symbol(file, name, error));
    const void* result = entry ? entry() : nullptr;
    if (!result && entry && error)
        *error = QStringLiteral("%1 hands out no table").arg(QLatin1String(file));
    return result;
}

} // namespace ModuleLibrary
