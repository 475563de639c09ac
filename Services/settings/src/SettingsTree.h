// The settings of one product as a JSON tree: a node is an object, a value
// any other member. Integers (type 1) are JSON numbers, texts (type 3) JSON
// strings, one word (type 2) an array of one number, two words (type 4) an
// array of two and a block of bytes (type 5) an array of one string, the
// bytes in hexadecimal. Booleans written by hand read as the integers 0 and 1;
// anything else is kept as it is and reads as an unknown type.
#pragma once
#include <settings/SLSettings.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings_store {

using Json = nlohmann::ordered_json;

// A settings file is a few kilobytes; a larger one is not ours to load.
constexpr size_t kMaxFileBytes = 16u << 20;
// Nesting the store itself never makes deeper than a node path allows; the
// bound keeps the recursive writer and the tree's teardown shallow.
constexpr int kMaxNesting = 64;
// Names in a node path, the product's name included.
constexpr size_t kMaxPathNames = 48;

// Parses the bytes of a settings file. False with the reason (which never
// quotes the file's content) when they are not a JSON object within the
// bounds above; an empty file is an empty object.
bool ParseSettings(std::string_view bytes, Json& tree, std::string& reason);
// The file's bytes: indented JSON in UTF-8 with a final end of line.
std::string SerializeSettings(const Json& tree);

// The case-folded form under which names are compared.
std::string FoldName(std::string_view utf8);

// The member of `object` whose name equals `name` without regard to case,
// or end(). With several such members (written by hand), the first.
Json::iterator FindMember(Json& object, std::string_view name);
Json::const_iterator FindMember(const Json& object, std::string_view name);

// The node at `names` below `tree`, or null when a name is missing or names
// a value.
const Json* FindNode(const Json& tree, const std::vector<std::string>& names);
Json* FindNode(Json& tree, const std::vector<std::string>& names);
// The value `name` of the node at `names`, or null when either is missing.
const Json* FindValue(const Json& tree, const std::vector<std::string>& names, std::string_view name);
// The node at `names`, made with every missing node above it; `created` says
// whether anything was made. A value in the way raises code 3.
Json& MakeNode(Json& tree, const std::vector<std::string>& names, bool& created);

slsettings::ValueType TypeOf(const Json& value);

// The JSON form of a block of bytes, and the bytes of that form (false for
// a value that is not one).
Json BinaryValue(const uint8_t* bytes, size_t size);
bool BinaryBytes(const Json& value, std::vector<uint8_t>& bytes);

} // namespace settings_store
