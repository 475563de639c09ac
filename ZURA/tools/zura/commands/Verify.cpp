// zura verify FILE: each signature's state; exit 0 when every signature is
// valid, 1 when one is not or the document has none.
#include "../Commands.h"

#include <iostream>

namespace zura {

namespace {

// Reads the state of each signature field, prints a line for each unless the verbosity is below
// zero, and sums the states up in the exit code. Unsigned fields are listed but do not count for
// or against the result.
int Run(const Invocation& invocation)
{
    const docprobe::Document document = OpenInput(invocation);
    const std::vector<docprobe::SignatureState> states = docprobe::ReadSignatures(document.get());
    int signedCount = 0;
    bool allValid = true;
    for (const docprobe::SignatureState& state : states) {
        if (state.valid < 0) {
            if (invocation.verbosity >= 0) {
                std::cout << state.name << ": not signed\n";
            }
            continue;
        }
        ++signedCount;
        allValid = allValid && state.valid == 1;
        if (invocation.verbosity >= 0) {
            std::cout << state.name << ": " << (state.valid == 1 ? "valid" : "NOT VALID") << ", "
                      << (state.modified ? "the document was changed after signing" : "covers the document as it is")
                      << " (revision " << state.revision << ")\n";
        }
    }
    // allValid is still true when nothing was signed, so without this test a document with no
    // signatures, or with unsigned fields alone, would exit as valid.
    if (signedCount == 0) {
        throw Failure(invocation.arguments[0] + ": the document has no signature");
    }
    return allValid ? kExitDone : kExitFailed;
}

} // namespace

const CommandSpec kVerifyCommand{"verify", "FILE",
    "Check a PDF's signatures; exit 0 when every one is valid, 1 otherwise or when there is none.", {}, 1, 1, Run};

} // namespace zura
