// zura annotate FILE -o OUT --type KIND --rect X0,Y0,X1,Y1 [--page N]
// [--color R,G,B] [--text T] [--uri U] [--author A] [--width W]: adds an
// annotation of one of the kinds the core writes.
#include "../Commands.h"

#include <map>

#include <pwd.h>
#include <unistd.h>

namespace zura {

namespace {

// Takes the account of the effective user and the part of its GECOS field before the first comma:
// "Full Name,Room 5" gives "Full Name". Without a comma, find returns npos and the whole field is
// used. An empty or null field falls back to the login name, and a user with no account entry
// becomes "unknown".
std::string AccountName()
{
    const struct passwd* account = ::getpwuid(::geteuid());
    if (account == nullptr) {
        return "unknown";
    }
    const std::string fullName = account->pw_gecos != nullptr ? account->pw_gecos : "";
    const std::string first = fullName.substr(0, fullName.find(','));
    return first.empty() ? account->pw_name : first;
}

// The user's names of the kinds and the core's.
const std::map<std::string, std::string>& Kinds()
{
    static const std::map<std::string, std::string> kinds = {{"note", "Text"}, {"ink", "Ink"}, {"square", "Square"},
        {"circle", "Circle"}, {"line", "Line"}, {"polyline", "PolyLine"}, {"arrow", "BlockArrow"}, {"stamp", "Stamp"},
        {"highlight", "Highlight"}, {"underline", "Underline"}, {"squiggly", "Squiggly"}, {"strikeout", "StrikeOut"},
        {"link", "Link"}, {"redact", "Redact"}};
    return kinds;
}

// Follows the map's key order, so the list is alphabetical: arrow, circle, highlight and so on.
std::string KindList()
{
    std::string list;
    for (const auto& [name, core] : Kinds()) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Checks the options, then translates them into the words of the addannot verb. With --type
// highlight, --rect 10,20,110,40 and no page, the words start FILE @OUT --type Highlight --page 1
// --rect 10 20 110 40.
int Run(const Invocation& invocation)
{
    const std::string target = RequiredOutput(invocation);
    const std::string kind = invocation.ValueOr("type", "");
    const auto found = Kinds().find(kind);
    // A missing --type arrives here as an empty string, which is no key of the map, so it gets the
    // same message as an unknown kind.
    if (found == Kinds().end()) {
        throw UsageError("--type is one of " + KindList());
    }
    const std::optional<std::string> rect = invocation.Value("rect");
    if (!rect) {
        throw UsageError("annotate needs --rect X0,Y0,X1,Y1");
    }
    CheckReadable(invocation.arguments[0]);
    // The input and @OUT must come first, because VerbInvocation takes the verb's arguments from
    // the front of the list. RunVerbInto replaces @OUT with the temporary file's path.
    std::vector<std::string> words = {invocation.arguments[0], "@OUT", "--type", found->second, "--page",
        std::to_string(invocation.Number("page", 1, 1, 1 << 30)), "--rect"};
    for (const std::string& part : CommaList(*rect, 4, "rect")) {
        words.push_back(part);
    }
    if (const std::optional<std::string> color = invocation.Value("color")) {
        words.push_back("--color");
        for (const std::string& part : CommaList(*color, 3, "color")) {
            words.push_back(part);
        }
    }
    // These options have the same names in the verb, so they pass through unchanged and only when
    // given.
    for (const char* name : {"text", "uri", "author", "width"}) {
        if (const std::optional<std::string> value = invocation.Value(name)) {
            words.insert(words.end(), {std::string("--") + name, *value});
        }
    }
    if (!invocation.Has("author")) {
        // As viewers do, the note is the user's own: the full name of the
        // account, or its login name.
        words.insert(words.end(), {"--author", AccountName()});
    }
    RunVerbInto(invocation, "addannot", words, target);
    return kExitDone;
}

} // namespace

// The option rows do not mark --output, --type or --rect as required; Run checks for them itself.
// The extern declaration in Commands.h gives this constant external linkage, which a const at
// namespace scope would otherwise lack.
const CommandSpec kAnnotateCommand{"annotate", "FILE -o OUT --type KIND --rect X0,Y0,X1,Y1 [options]",
    "Add an annotation: note, highlight, underline, squiggly, strikeout, ink, square, circle, line, polyline, arrow, "
    "stamp, link or redact.",
    {{"output", 'o', "OUT", "the annotated document"}, {"type", 't', "KIND", "the kind of annotation"},
        {"page", 0, "N", "the page (default 1)"}, {"rect", 0, "X0,Y0,X1,Y1", "the box in points"},
        {"color", 0, "R,G,B", "the colour, each part 0 to 255 (default red)"}, {"text", 0, "TEXT", "a note's text"},
        {"uri", 0, "URI", "a link's address"}, {"author", 0, "NAME", "the author written with it"},
        {"width", 0, "W", "the line width in points"}},
    1, 1, Run};

} // namespace zura
