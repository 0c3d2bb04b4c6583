#pragma once

#include "kit/export.h"

// Plain C++ only: the hook client's executable compiles this file without Qt.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

QUELLIX_EXPORT_BEGIN

/// A JSON reader and compact writer free of Qt, for the hook client's
/// events that wait for no answer: it must write the very bytes the Qt form
/// of the hook protocol writes (HookRequest::encode), keys sorted by UTF-16
/// code units, numbers as the hook protocol's doubles give them, "/" not
/// escaped. It takes only the inputs whose Qt form it knows for certain;
/// for everything else parse() gives nothing and the caller hands the input
/// to the Qt reader, which then decides. Any thread.
namespace PlainJson {

struct Member;

struct Value {
    enum class Kind : unsigned char { null, boolean, number, string, array, object };

    Kind kind = Kind::null;
    bool flag = false;
    /// A string's UTF-8; a number's written form.
    std::string text;
    std::vector<Value> items;
    /// Sorted by key the way Qt sorts an object's keys; no key twice.
    std::vector<Member> members;

    /// The member under the key of an object; nullptr when there is none.
    const Value* find(std::string_view key) const;

    static Value string(std::string text);
    static Value boolean(bool flag);
    /// Members in any order; sorted here. Two equal keys are not allowed.
    static Value object(std::vector<Member> members);
};

/// One member of an object. Not a std::pair: a pair of a type still being
/// defined is one the compiler may not complete.
struct Member {
    std::string first;
    Value second;
};

/// One JSON object or array, with only white space around it. Nothing for
/// text that is not valid JSON and for valid JSON this reader leaves to Qt:
/// a key twice in one object, a number that is not written as a whole
/// number of at most 15 digits, an escaped lone surrogate, an unknown
/// escape, a control character left raw in a string, a string opening with
/// a byte order mark (Qt drops it there), a byte order mark before the
/// document, nesting deeper than 256.
std::optional<Value> parse(std::string_view text);

/// The compact form, appended to out.
void write(const Value& value, std::string& out);

/// Whether a sorts before b as Qt sorts keys (UTF-16 code units); both UTF-8.
bool keyLess(std::string_view a, std::string_view b);

} // namespace PlainJson

QUELLIX_EXPORT_END
