#include "core/minisign.h"

#include "core/sign/sign_module_api.h"

#include <QLoggingCategory>

#include <dlfcn.h>
#include <string>

Q_LOGGING_CATEGORY(lcSign, "ch.tarnwick.quellix.sign")

namespace {

/// The module lies beside this library: in the build tree and installed alike.
const SignModuleApi* loadModule()
{
    std::string folder;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&loadModule), &info) != 0 && info.dli_fname) {
        folder = info.dli_fname;
        const auto slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    }
    void* module = ::dlopen((folder + "libquellix_sign.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        module = ::dlopen("libquellix_sign.so", RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qCWarning(lcSign) << "signature module missing:" << ::dlerror();
        return nullptr;
    }
    using Entry = const SignModuleApi* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, signModuleEntry));
    const SignModuleApi* api = entry ? entry() : nullptr;
    if (!api || api->version != signModuleVersion) {
        qCWarning(lcSign) << "signature module does not match this program";
        return nullptr;
    }
    return api;
}

} // namespace

namespace Minisign {

bool verifyFile(const QString& path, const QByteArray& signature, const QString& publicKey)
{
    static const SignModuleApi* api = loadModule();
    // Without the module nothing counts as signed.
    return api && api->verifyFile(path, signature, publicKey);
}

} // namespace Minisign
