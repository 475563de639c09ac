// Fuzz target over the content-stream parser: arbitrary bytes as a page's
// content, parsed into an adaptor that writes out every argument it is
// handed (so that every operand object is read while it is alive). A parse
// may end in a Cos::Exception; nothing else may escape, crash, hang or leak.
#include "content_trace.h"

#include "content/Content_Stream_Lexer.h"
#include "content/Content_Stream_Parser.h"
#include "content/Cos_Exception.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    pdfprobe::ContentTrace trace;
    try {
        Core::ParseContentStream(
            std::make_shared<Core::MemoryContentStream>(reinterpret_cast<const char*>(data), size), trace);
    } catch (const Cos::Exception&) {
        // Damage outside an operator ends the parse.
    }
    return 0;
}
