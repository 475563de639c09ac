// Feeds arbitrary bytes to the office bridge's answer-line reader, as the
// bridge process would send them: the first line is read as an answer, and
// the escaping of the line protocol must give every text back unchanged.
#include <office/AutomationError.h>
#include <office/OfficeProcess.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\n'));
    try {
        const std::vector<std::string> fields = office::AnswerFields(line);
        if (fields.size() > line.size() + 1) {
            std::abort();
        }
    } catch (const office::AutomationError&) {
        // An error answer, or one the reader does not know.
    }
    if (office::UnescapeField(office::EscapeField(text)) != text) {
        std::abort();
    }
    return 0;
}
