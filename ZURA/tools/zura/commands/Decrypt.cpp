// zura decrypt FILE -o OUT [--password PW]: saves the document without the
// security handler. Taking the encryption off changes the document's
// security, which the owner password grants: a file opened with its user
// password alone is refused.
#include "../Commands.h"

namespace zura {

namespace {

int Run(const Invocation& invocation)
{
    const std::string target = RequiredOutput(invocation);
    const docprobe::Document document = OpenInput(invocation);
    HFTTable table = docprobe::Docgraph();
    const std::u16string password = docprobe::Utf16(invocation.Password().value_or(""));
    if (HFT_DOCGRAPH(table, PDDocAuthenticateOwner)(document.get(), password.c_str(),
            static_cast<int32_t>(password.size()))
        != PD_OK) {
        throw PasswordError(invocation.arguments[0]
            + (invocation.Password() ? ": the password opens the file but does not grant removing its encryption: "
                                       "give the owner password with --password"
                                     : ": removing the encryption needs the owner password: give it with --password"));
    }
    // Both passwords empty: the next save writes no encryption dictionary
    // and encrypts nothing.
    const int32_t user = HFT_DOCGRAPH(table, PDDocSetUserPassword)(document.get(), u"", 0);
    const int32_t owner = HFT_DOCGRAPH(table, PDDocSetOwnerPassword)(document.get(), u"", 0);
    if (user == PD_NOT_AUTHORIZED || owner == PD_NOT_AUTHORIZED) {
        throw PasswordError(invocation.arguments[0] + ": the document does not allow removing its encryption");
    }
    // A document without a security handler is saved as it is.
    if ((user != PD_OK && user != PD_NOT_SUPPORTED) || (owner != PD_OK && owner != PD_NOT_SUPPORTED)) {
        throw Failure(invocation.arguments[0] + ": the encryption cannot be removed");
    }
    SaveBeside(document.get(), target);
    return kExitDone;
}

} // namespace

const CommandSpec kDecryptCommand{"decrypt", "FILE -o OUT [--password PW]",
    "Save a PDF without its encryption (needs the owner password when the file has one).",
    {{"output", 'o', "OUT", "the document without encryption"}}, 1, 1, Run};

} // namespace zura
