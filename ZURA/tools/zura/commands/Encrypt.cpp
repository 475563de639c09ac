// zura encrypt FILE -o OUT --user-password U --owner-password O
// [--method aes-256|aes-128|rc4-128|rc4-40]: saves the document with the
// standard security handler.
#include "../Commands.h"

#include <map>

namespace zura {

namespace {

int Run(const Invocation& invocation)
{
    const std::string target = RequiredOutput(invocation);
    // Each method name gives the word that the save verb takes after --security. The numbers have
    // a gap, 3 has no name here, so they cannot be counted off from the order of the names.
    static const std::map<std::string, std::string> kinds = {
        {"rc4-40", "0"}, {"rc4-128", "1"}, {"aes-128", "2"}, {"aes-256", "4"}};
    const std::string method = invocation.ValueOr("method", "aes-256");
    const auto kind = kinds.find(method);
    if (kind == kinds.end()) {
        throw UsageError("--method is aes-256, aes-128, rc4-128 or rc4-40");
    }
    const std::optional<std::string> owner = invocation.Value("owner-password");
    // A missing and an empty owner password are refused alike, while a missing user password
    // becomes an empty word below.
    if (!owner || owner->empty()) {
        throw UsageError("encrypt needs --owner-password (the user password may be empty)");
    }
    CheckReadable(invocation.arguments[0]);
    // The order counts: the number, then the user password, then the owner password. An empty user
    // password still takes its place as a word, which keeps the owner password third.
    std::vector<std::string> words = {
        invocation.arguments[0], "@OUT", "--security", kind->second, invocation.ValueOr("user-password", ""), *owner};
    RunVerbInto(invocation, "save", words, target);
    return kExitDone;
}

} // namespace

// The default method is named in this help text and in Run; change both together.
const CommandSpec kEncryptCommand{"encrypt", "FILE -o OUT --owner-password O [--user-password U] [--method M]",
    "Save a PDF encrypted with the standard security handler.",
    {{"output", 'o', "OUT", "the encrypted document"},
        {"user-password", 0, "U", "the password that opens the document (default empty)"},
        {"owner-password", 0, "O", "the password that grants every permission"},
        {"method", 0, "M", "aes-256 (default), aes-128, rc4-128 or rc4-40"}},
    1, 1, Run};

} // namespace zura
