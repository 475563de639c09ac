/*
 * Parses and writes the JSON text of a settings file and finds or creates members in its tree.
 * Objects are nodes and all other JSON values are settings. Names match without regard to case but
 * keep the spelling they were stored with, so lookups go through one folding comparison instead of
 * the library's own key search. The node functions walk down a list of names, where an empty list
 * means the tree itself, and the tree passed in must be an object.
 */
#include "SettingsTree.h"

#include <service-common/ServiceObjectException.h>

#include <unicode/casemap.h>
#include <unicode/bytestream.h>
#include <unicode/uchar.h>

#include <limits>

namespace settings_store {
namespace {

// The JSON parser holds non-negative whole numbers as unsigned, so -1 and 1.0 fail here, as does
// 4294967296, one past the limit.
bool IsWord(const Json& value)
{
    return value.is_number_unsigned() && value.get<uint64_t>() <= std::numeric_limits<uint32_t>::max();
}

// Compares folded names one by one, because the keys are stored unfolded. If two keys differ only
// in case, the first in the object's order wins.
template <class Object, class Iterator>
Iterator FindMemberIn(Object& object, std::string_view name)
{
    const std::string folded = FoldName(name);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (FoldName(it.key()) == folded) {
            return it;
        }
    }
    return object.end();
}

// J is Json or const Json, so one body serves both forms of FindNode. A value met on the way ends
// the search just as a missing name does.
template <class J>
J* FindNodeIn(J& tree, const std::vector<std::string>& names)
{
    J* node = &tree;
    for (const std::string& name : names) {
        auto member = FindMember(*node, name);
        if (member == node->end() || !member->is_object()) {
            return nullptr;
        }
        node = &*member;
    }
    return node;
}

} // namespace

// Sets tree only on success and reason only on failure, so a failed parse leaves the caller's tree
// as it was.
bool ParseSettings(std::string_view bytes, Json& tree, std::string& reason)
{
    if (bytes.size() > kMaxFileBytes) {
        reason = "the file is larger than a settings file can be";
        return false;
    }
    // An empty or blank file counts as a file with no settings, although it is not valid JSON.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        tree = Json::object();
        return true;
    }
    bool tooDeep = false;
    // Values nested beyond the bound are dropped while parsing, so no deep
    // tree is ever built; the file then counts as unreadable.
    const Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if (depth > kMaxNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json parsed;
    try {
        parsed = Json::parse(bytes.begin(), bytes.end(), limitDepth);
    } catch (const Json::parse_error& error) {
        // The library's own text quotes the bytes it read, which may hold a
        // password; only the position is reported.
        reason = "the file is not valid JSON (at byte " + std::to_string(error.byte) + ")";
        // This handler must come after the one for parse_error, which derives from it. A number
        // such as 1e999 is well-formed but too large for a double and ends up here.
        return false;
    } catch (const Json::exception&) {
        reason = "the file holds a number out of range";
        return false;
    }
    // The parse succeeds with the deep values missing; accepting that tree would lose them at the
    // next write.
    if (tooDeep) {
        reason = "the file nests deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
    }
    if (!parsed.is_object()) {
        reason = "the file does not hold a JSON object";
        return false;
    }
    tree = std::move(parsed);
    return true;
}

// Indents by two spaces and writes non-ASCII characters as they are. In strict mode a string that
// is not valid UTF-8 throws.
std::string SerializeSettings(const Json& tree)
{
    return tree.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

// Uses full Unicode folding, so "Straße" and "STRASSE" both become "strasse". If folding fails,
// the name is compared as it stands.
std::string FoldName(std::string_view utf8)
{
    std::string folded;
    icu::StringByteSink<std::string> sink(&folded, static_cast<int32_t>(utf8.size()));
    UErrorCode error = U_ZERO_ERROR;
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
        nullptr, error);
    if (U_FAILURE(error)) {
        return std::string(utf8);
    }
    return folded;
}

Json::iterator FindMember(Json& object, std::string_view name)
{
    return FindMemberIn<Json, Json::iterator>(object, name);
}

Json::const_iterator FindMember(const Json& object, std::string_view name)
{
    return FindMemberIn<const Json, Json::const_iterator>(object, name);
}

const Json* FindNode(const Json& tree, const std::vector<std::string>& names)
{
    return FindNodeIn(tree, names);
}

Json* FindNode(Json& tree, const std::vector<std::string>& names)
{
    return FindNodeIn(tree, names);
}

// The result points into the tree and is valid only until that tree changes.
const Json* FindValue(const Json& tree, const std::vector<std::string>& names, std::string_view name)
{
    const Json* node = FindNode(tree, names);
    if (node == nullptr) {
        return nullptr;
    }
    const auto member = FindMember(*node, name);
    return member == node->end() || member->is_object() ? nullptr : &*member;
}

Json& MakeNode(Json& tree, const std::vector<std::string>& names, bool& created)
{
    created = false;
    Json* node = &tree;
    for (const std::string& name : names) {
        auto member = FindMember(*node, name);
        if (member == node->end()) {
            // The index operator inserts a null under the caller's spelling, which must become an
            // object before the next round searches it. From here on all further names are new as
            // well, so the throw below cannot follow a creation.
            node = &(*node)[name];
            *node = Json::object();
            created = true;
            continue;
        }
        if (!member->is_object()) {
            throw ServiceObjectException(slsettings::kStatusBadParameter,
                u"A value has the name of a node on the path.", "settings_store::MakeNode", __FILE__, __LINE__);
        }
        node = &*member;
    }
    return *node;
}

slsettings::ValueType TypeOf(const Json& value)
{
    if (value.is_boolean()) {
        return slsettings::kTypeInteger;
    }
    // Tested before the signed case, because is_number_integer also holds for unsigned numbers and
    // a huge one would turn negative as int64_t. 2147483647 is still an integer, 2147483648 is
    // not.
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()} ? slsettings::kTypeInteger
                                                                                      : slsettings::kTypeUnknown;
    }
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        return number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()
            ? slsettings::kTypeInteger
            : slsettings::kTypeUnknown;
    }
    if (value.is_string()) {
        return slsettings::kTypeText;
    }
    if (value.is_array() && value.size() == 1 && IsWord(value[0])) {
        return slsettings::kTypeWord;
    }
    if (value.is_array() && value.size() == 2 && IsWord(value[0]) && IsWord(value[1])) {
        return slsettings::kTypeTwoWords;
    }
    return slsettings::kTypeUnknown;
}

} // namespace settings_store
