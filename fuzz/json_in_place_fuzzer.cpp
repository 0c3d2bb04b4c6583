// The agent's settings.json as the user wrote it, changed in place. Every
// object Qt reads gets a result (no result is the fault «Verbinden» would
// show); a text asked to read as what it already is comes out byte for byte
// as it went in; and the hook installer's edit keeps every byte outside
// "hooks": the text and the edited one, each with "hooks" taken out, are
// the same bytes (but for white space inside an empty container).
#include "features/agent/rules/json_in_place.h"
#include "features/agent/service/hook_installer.h"

#include "fuzz_input.h"

#include <QJsonDocument>

namespace {

/// The text with the white space inside each empty container taken out.
/// That space has no owner: where a member is put into an empty object, or
/// the last one taken out, the editor cannot tell whether it was there.
QByteArray emptiesClosed(const QByteArray& text)
{
    QByteArray out;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        out += c;
        if (inString) {
            if (c == '\\' && i + 1 < text.size())
                out += text.at(++i);
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '{' && c != '[')
            continue;
        qsizetype j = i + 1;
        while (j < text.size() && (text.at(j) == ' ' || text.at(j) == '\t' || text.at(j) == '\n' || text.at(j) == '\r'))
            ++j;
        if (j < text.size() && text.at(j) == (c == '{' ? '}' : ']'))
            i = j - 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray original = FuzzInput::bytes(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson(original);
    if (!doc.isObject())
        return 0;
    const QJsonObject object = doc.object();
    // Qt 6.4 drops a U+FEFF inside a key when it reads, but compares keys
    // with it: such an object does not even read back from Qt's own writing,
    // so no edit can promise to read as it.
    if (original.indexOf("\xEF\xBB\xBF", 1) >= 0
        || QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object() != object)
        return 0;
    const std::optional<QByteArray> same = JsonInPlace::rewrite(original, object);
    require(same && *same == original);
    const std::optional<QJsonObject> installed =
        ClaudeHooks::install(object, QStringLiteral("/opt/quellix/bin/quellix"));
    if (!installed)
        return 0;
    const std::optional<QByteArray> changed = JsonInPlace::rewrite(original, *installed);
    require(changed.has_value());
    // Outside "hooks" nothing moved.
    QJsonObject rest = object;
    rest.remove(QStringLiteral("hooks"));
    const std::optional<QByteArray> before = JsonInPlace::rewrite(original, rest);
    const std::optional<QByteArray> after = JsonInPlace::rewrite(*changed, rest);
    require(before && after && emptiesClosed(*before) == emptiesClosed(*after));
    return 0;
}
