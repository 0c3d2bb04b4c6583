#include "core/minisign.h"

#include "core/module_library.h"
#include "core/sign/sign_module_api.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSign, "ch.tarnwick.quellix.sign")

namespace {

const SignModuleApi* loadModule()
{
    QString error;
    using Entry = const SignModuleApi* (*)();
    auto entry = reinterpret_cast<Entry>(ModuleLibrary::symbol("libquellix_sign.so", signModuleEntry, &error));
    if (!entry) {
        qCWarning(lcSign) << "signature module missing:" << error;
        return nullptr;
    }
    const SignModuleApi* api = entry();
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
