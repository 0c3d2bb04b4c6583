// Decoding of what reaches the program from outside on the hook road: the
// agent's hook input, request and reply lines, free-form JSON values, and the
// line framing of the socket. Besides crashes it checks that whatever decodes
// also survives being written and read again.

#include "features/agent/rules/hook_protocol.h"
#include "kit/json_value.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void hookInput(const QByteArray& data)
{
    const auto event = HookEvent::decode(data);
    if (!event)
        return;
    const HookRequest request{QStringLiteral("00000000-0000-4000-8000-000000000000"), event->needsAnswer(), *event};
    const QByteArray line = request.encode();
    require(!line.contains('\n'));
    const auto back = HookRequest::decode(line);
    require(back && *back == request);

    const auto questions = AgentQuestion::parse(event->toolInput);
    QMap<QString, QString> answers;
    for (const AgentQuestion& q : questions) {
        require(q.options.size() >= q.descriptions.size());
        answers.insert(q.question, q.answer(QSet<QString>(q.options.begin(), q.options.end())));
    }
    using A = HookReply::Action;
    for (A action : {A::none, A::allow, A::always, A::deny, A::answer}) {
        const HookReply reply{action, answers, event->prompt};
        if (const auto output = HookOutput::json(*event, reply)) {
            require(!output->contains('\n'));
            require(QJsonDocument::fromJson(*output).isObject());
        }
    }
}

void socketLines(const QByteArray& data)
{
    if (const auto request = HookRequest::decode(data)) {
        const auto back = HookRequest::decode(request->encode());
        require(back && *back == *request);
    }
    if (const auto reply = HookReply::decode(data)) {
        const auto back = HookReply::decode(reply->encode());
        require(back && *back == *reply);
    }
    if (const auto value = JSONValue::decode(data)) {
        const auto back = JSONValue::decode(value->encode());
        require(back && *back == *value);
        require(JSONValue::from(value->foundation()) == *value);
    }
}

/// The first bytes pick the limit and how the stream is cut into reads; the
/// rest is the stream.
void framing(const uint8_t* bytes, size_t size)
{
    if (size < 3)
        return;
    const qint64 limit = (qint64(bytes[0]) << 8 | bytes[1]) % 4096;
    const unsigned cut = bytes[2];
    const char* stream = reinterpret_cast<const char*>(bytes + 3);
    const size_t length = size - 3;
    size_t offset = 0;
    unsigned reads = 0;
    const auto line = HookFraming::readLine(
        [&](char* buffer, qint64 room) -> qint64 {
            require(room == HookFraming::chunkSize);
            // Short reads of varying size, as a socket gives them.
            const size_t want = 1 + (cut * 31u + reads++ * 17u) % 97u;
            const size_t n = std::min({want, length - offset, size_t(room)});
            std::memcpy(buffer, stream + offset, n);
            offset += n;
            return qint64(n);
        },
        limit);
    const QByteArray all(stream, qsizetype(length));
    if (!line) {
        require(length == 0 || limit == 0);
        return;
    }
    require(!line->contains('\n'));
    require(all.startsWith(*line));
    const qsizetype feed = all.indexOf('\n');
    if (feed >= 0 && feed == line->size())
        return; // the line ended at its feed
    // Otherwise it stopped at the limit or the end of the stream.
    require(line->size() >= limit || line->size() == qsizetype(length));
    require(line->size() < limit + HookFraming::chunkSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    hookInput(data);
    socketLines(data);
    framing(bytes, size);
    return 0;
}
