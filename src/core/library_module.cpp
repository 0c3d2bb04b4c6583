#include "core/library_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

/// The folder this library was loaded from; the modules lie beside it.
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

const void* LibraryModule::open(const QString& fileName, const char* entry, QString* error)
{
    const QString path = QDir(ownFolder()).filePath(fileName);
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    using Entry = const void* (*)();
    auto function = reinterpret_cast<Entry>(dlsym(handle, entry));
    const void* result = function ? function() : nullptr;
    if (!result && error)
        *error = QStringLiteral("%1 has no %2").arg(path, QLatin1String(entry));
    return result;
}
