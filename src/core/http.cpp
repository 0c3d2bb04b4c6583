#include "core/http.h"

#include "core/module_library.h"
#include "core/net/net_module_api.h"

#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcHttp, "ch.tarnwick.quellix.http")

namespace {

struct Loaded {
    const NetModuleApi* api = nullptr;
    QString why;
};

Loaded loadModule()
{
    QString error;
    const auto* api = ModuleLibrary::open<NetModuleApi>("libquellix_net.so", netModuleEntry, netModuleVersion, &error);
    if (!api)
        return {nullptr, QStringLiteral("Das Netzwerkmodul von Quellix lässt sich nicht laden (%1).").arg(error)};
    return {api, {}};
}

std::atomic<bool> g_open{false};

const Loaded& module()
{
    static const Loaded loaded = [] {
        Loaded l = loadModule();
        g_open = true;
        return l;
    }();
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

void whenOpen(QObject* context, std::function<void()> then)
{
    if (g_open)
        then();
    else
        ModuleLibrary::openInBackground(context, [] { module(); }, std::move(then));
}

} // namespace Http
