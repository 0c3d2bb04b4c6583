#include "core/http.h"

#include "core/net/net_module_api.h"

#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <string>

Q_LOGGING_CATEGORY(lcHttp, "ch.tarnwick.quellix.http")

namespace {

struct Loaded {
    const NetModuleApi* api = nullptr;
    QString why;
};

/// The module lies beside this library: in the build tree and installed alike.
Loaded loadModule()
{
    std::string folder;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&loadModule), &info) != 0 && info.dli_fname) {
        folder = info.dli_fname;
        const auto slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    }
    void* module = ::dlopen((folder + "libquellix_net.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        module = ::dlopen("libquellix_net.so", RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const QString error = QString::fromLocal8Bit(::dlerror());
        qCWarning(lcHttp) << "network module missing:" << error;
        return {nullptr, QStringLiteral("Das Netzwerkmodul von Quellix fehlt (%1).").arg(error)};
    }
    using Entry = const NetModuleApi* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, netModuleEntry));
    const NetModuleApi* api = entry ? entry() : nullptr;
    if (!api || api->version != netModuleVersion) {
        qCWarning(lcHttp) << "network module does not match this program";
        return {nullptr, QStringLiteral("Das Netzwerkmodul passt nicht zu dieser Version von Quellix.")};
    }
    return {api, {}};
}

const Loaded& module()
{
    static const Loaded loaded = loadModule();
    return loaded;
}

} // namespace

namespace Http {

void Call::abort()
{
    if (QObject* transfer = m_transfer.data())
        if (const NetModuleApi* api = module().api)
            api->abort(transfer);
    m_transfer.clear();
}

Call send(Request request, QObject* context, Done done)
{
    if (const NetModuleApi* api = module().api)
        return Call(api->send(request, context, std::move(done)));
    Reply reply;
    reply.error = Error::Unavailable;
    reply.detail = module().why;
    reply.finalUrl = request.url;
    if (!request.saveTo.isEmpty())
        QFile::remove(request.saveTo);
    auto answer = [done = std::move(done), reply] {
        if (done)
            done(reply);
    };
    if (context)
        QTimer::singleShot(0, context, std::move(answer));
    else
        QTimer::singleShot(0, std::move(answer));
    return {};
}

Reply sendAndWait(Request request)
{
    QEventLoop loop;
    Reply result;
    bool finished = false;
    send(std::move(request), &loop, [&](const Reply& reply) {
        result = reply;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return result;
}

bool available(QString* why)
{
    const Loaded& loaded = module();
    if (why)
        *why = loaded.why;
    return loaded.api != nullptr;
}

} // namespace Http
