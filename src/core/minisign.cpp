#include "core/minisign.h"

#include "core/module_library.h"
#include "core/sign/sign_module_api.h"

namespace {

const SignModuleApi* loadModule()
{
    return ModuleLibrary::open<SignModuleApi>("libquellix_sign.so", signModuleEntry, signModuleVersion, nullptr);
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
