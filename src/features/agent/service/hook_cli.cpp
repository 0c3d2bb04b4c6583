#include "features/agent/service/hook_cli.h"

#include "features/agent/rules/coding_agent.h"
#include "features/agent/rules/plain_json.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

// This runs for every tool call of the agent, so it stays lean: no Qt, no
// application object, no event loop, plain descriptors.

namespace {

using PlainJson::Value;

/// The socket path's longest form in bytes, the same bound both ends keep
/// (UnixSocket::longestPath).
constexpr size_t longestPath = 103;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

/// An upper-case version 4 UUID text, as QUuid::createUuid() gives it.
std::string uuid()
{
    unsigned char b[16] = {};
    size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

bool isString(const Value* v, const char* text)
{
    return v && v->kind == Value::Kind::string && v->text == text;
}

enum class Shape { dropped, waits, sends };

/// What the event is for the plain path, with the request's event object
/// put together when it is sent.
Shape shape(const std::string& input, Value& event)
{
    if (input.find_first_not_of(" \t\r\n") == std::string::npos)
        return Shape::dropped;
    auto root = PlainJson::parse(input);
    if (!root)
        return Shape::waits; // for the full reader to judge
    if (root->kind != Value::Kind::object)
        return Shape::dropped;
    const Value* session = root->find("session_id");
    const Value* name = root->find("hook_event_name");
    if (!session || session->kind != Value::Kind::string || !name || name->kind != Value::Kind::string)
        return Shape::dropped;
    // The keys HookEvent keeps, in their sorted order; null counts as absent.
    static constexpr struct {
        const char* key;
        bool text;
    } keys[] = {{"cwd", true},       {"hook_event_name", true}, {"message", true},
                {"permission_suggestions", false}, {"prompt", true}, {"session_id", true},
                {"tool_input", false}, {"tool_name", true},     {"tool_response", false},
                {"transcript_path", true}};
    for (const auto& k : keys) {
        const Value* v = root->find(k.key);
        if (v && k.text && v->kind != Value::Kind::null && v->kind != Value::Kind::string)
            return Shape::dropped;
    }
    const Value* tool = root->find("tool_name");
    if (isString(name, CodingAgent::permissionRequest) || isString(name, CodingAgent::userPromptSubmit)
        || (isString(name, CodingAgent::preToolUse) && isString(tool, CodingAgent::askUserQuestion)))
        return Shape::waits;
    event.kind = Value::Kind::object;
    for (const auto& k : keys) {
        for (auto& member : root->members) {
            if (member.first == k.key && member.second.kind != Value::Kind::null)
                event.members.push_back({k.key, std::move(member.second)});
        }
    }
    return Shape::sends;
}

std::string line(Value event, const std::string& id)
{
    std::vector<PlainJson::Member> members;
    members.push_back({"event", std::move(event)});
    members.push_back({"id", Value::string(id)});
    members.push_back({"wait", Value::boolean(false)});
    std::string out;
    PlainJson::write(Value::object(std::move(members)), out);
    return out;
}

/// Connects with send and receive time-outs; -1 when nobody listens.
int connectTo(const std::string& path, double timeout)
{
    if (path.size() > longestPath)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout);
    tv.tv_usec = static_cast<suseconds_t>((timeout - double(tv.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

} // namespace

namespace HookCLI {

std::string readInput()
{
    std::string input;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        input.append(buffer, size_t(n));
    }
    return input;
}

std::string socketPath()
{
    // As Paths::dataDirectory() decides: APP_DATA, else XDG_DATA_HOME when
    // absolute, else the home folder's (QDir::homePath() is "/" without one).
    std::string folder = environment("APP_DATA");
    if (folder.empty()) {
        std::string base = environment("XDG_DATA_HOME");
        if (base.empty() || base.front() != '/') {
            std::string home = environment("HOME");
            base = (home.empty() ? std::string("/") : home) + "/.local/share";
        }
        folder = base + "/Quellix";
    }
    return folder + '/' + socketName;
}

std::string requestLine(const std::string& input, const std::string& id)
{
    Value event;
    if (shape(input, event) != Shape::sends)
        return {};
    return line(std::move(event), id);
}

Route forward(const std::string& input)
{
    Value event;
    switch (shape(input, event)) {
    case Shape::dropped:
        return Route::done;
    case Shape::waits:
        return Route::full;
    case Shape::sends:
        break;
    }
    const int fd = connectTo(socketPath(), otherTimeout);
    if (fd < 0)
        return Route::done;
    sendAll(fd, line(std::move(event), uuid()) + '\n');
    ::close(fd);
    return Route::done;
}

} // namespace HookCLI
