// zura sign FILE -o OUT (--key KEY.pem --cert CERT.pem | --p12 FILE.p12
// [--p12-password P]) [--field NAME] [--page N] [--rect X0,Y0,X1,Y1]
// [--reason TEXT]: signs a signature field; a document without an unsigned
// one gets a new field (invisible unless --rect is given).
#include "../Commands.h"

namespace zura {

namespace {

// Turns the user's sign options into the words of the debug verb "sign" and runs that verb into
// the target file. The output option, the input file and the choice of credentials are checked
// before the verb starts. The words begin with the two positional arguments the verb expects, with
// @OUT in the output's place, and the options follow under the verb's own names.
int Run(const Invocation& invocation)
{
    const std::string target = RequiredOutput(invocation);
    CheckReadable(invocation.arguments[0]);
    std::vector<std::string> words = {invocation.arguments[0], "@OUT"};
    const bool pem = invocation.Has("key") || invocation.Has("cert");
    // The first test refuses both kinds of credentials together as well as neither, since the two
    // flags are then equal. The second refuses half a PEM pair: with --key alone, pem is true and
    // p12 false, so the first test passes and the missing --cert raises the error.
    if (pem == invocation.Has("p12") || (pem && !(invocation.Has("key") && invocation.Has("cert")))) {
        throw UsageError("sign needs --key KEY.pem with --cert CERT.pem, or --p12 FILE");
    }
    for (const char* name : {"key", "cert", "p12"}) {
        if (const std::optional<std::string> path = invocation.Value(name)) {
            CheckReadable(*path);
            words.insert(words.end(), {std::string("--") + name, *path});
        }
    }
    // The verb calls this option --pass, so the name cannot be carried over as in the loops around
    // it.
    if (const std::optional<std::string> pass = invocation.Value("p12-password")) {
        words.insert(words.end(), {"--pass", *pass});
    }
    for (const char* name : {"field", "reason"}) {
        if (const std::optional<std::string> value = invocation.Value(name)) {
            words.insert(words.end(), {std::string("--") + name, *value});
        }
    }
    if (invocation.Has("page")) {
        words.insert(words.end(), {"--page", std::to_string(invocation.Number("page", 1, 1, 1 << 30))});
    }
    if (const std::optional<std::string> rect = invocation.Value("rect")) {
        words.push_back("--rect");
        // The verb takes the rectangle as four separate words: 10,20,110,60 becomes --rect 10 20
        // 110 60.
        for (const std::string& part : CommaList(*rect, 4, "rect")) {
            words.push_back(part);
        }
    }
    RunVerbInto(invocation, "sign", words, target);
    return kExitDone;
}

} // namespace

const CommandSpec kSignCommand{"sign", "FILE -o OUT (--key KEY.pem --cert CERT.pem | --p12 FILE.p12) [options]",
    "Sign a PDF with a key and certificate; a document without an unsigned signature field gets one.",
    {{"output", 'o', "OUT", "the signed document"}, {"key", 0, "KEY.pem", "the private key (PEM)"},
        {"cert", 0, "CERT.pem", "the certificate (PEM)"}, {"p12", 0, "FILE.p12", "key and certificate in PKCS#12"},
        {"p12-password", 0, "P", "the PKCS#12 file's password"},
        {"field", 0, "NAME", "the signature field to sign (made when missing)"},
        {"page", 0, "N", "the page of a new field's box (default 1)"},
        {"rect", 0, "X0,Y0,X1,Y1", "a new field's box in points (default invisible)"},
        {"reason", 0, "TEXT", "the reason written with the signature"}},
    1, 1, Run};

} // namespace zura
