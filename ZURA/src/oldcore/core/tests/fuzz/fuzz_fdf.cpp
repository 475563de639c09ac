// Fuzz target over the FDF reader: arbitrary bytes are opened as an FDF
// file; when they open, every field name is walked, every value read with
// the two-call protocol, and the document is written and read again, which
// must give the same names and values (in the order of the nesting) for
// the fields that have values. The calls answer result codes: no
// exception may escape them, and nothing may crash, hang or leak.
#include "fdf/FDFToolkit.h"
#include "fuzz/fuzz_open_pdf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// (name, result, value) of every field, in order.
using FDFFields = std::vector<std::pair<std::string, std::pair<int32_t, std::string>>>;

FDFFields ReadFDFFields(Core::FDFDoc doc)
{
    FDFFields fields;
    std::string previous;
    for (;;) {
        size_t needed = 0;
        Core::FDFNextFieldName(doc, previous.c_str(), nullptr, 0, &needed);
        std::string name(needed + 2, '\0');
        if (Core::FDFNextFieldName(doc, previous.c_str(), name.data(), name.size(), &needed) != Core::kFDFOk)
            std::abort();
        if (name[0] == 0)
            return fields;
        previous = name.c_str();
        Core::FDFGetValue(doc, previous.c_str(), nullptr, 0, &needed);
        std::string value(needed, '\0');
        const int32_t result = Core::FDFGetValue(doc, previous.c_str(), value.data(), value.size(), &needed);
        // Every name listed is there to be asked for.
        if (result == Core::kFDFFieldNotFound || result == Core::kFDFBufferTooShort)
            std::abort();
        fields.emplace_back(previous, std::make_pair(result, result == Core::kFDFOk ? value : std::string()));
    }
}

// The file the copies are written to, in a folder of this process that
// goes with it.
class FDFScratchFolder {
public:
    FDFScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-fdf-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (const char* folder = mkdtemp(buffer.data()))
            folder_ = folder;
    }
    ~FDFScratchFolder()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    std::string File() const { return folder_.empty() ? std::string() : folder_ + "/copy.fdf"; }

private:
    std::string folder_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MemoryFile memory(data, size);
    if (!memory.Ok())
        return 0;
    const std::u16string widePath = memory.Path();
    const std::string path(widePath.begin(), widePath.end());
    Core::FDFDoc doc = nullptr;
    if (Core::FDFOpen(path.c_str(), 0, &doc) != Core::kFDFOk)
        return 0;
    const FDFFields fields = ReadFDFFields(doc);
    static const FDFScratchFolder scratch;
    const std::string copy = scratch.File();
    if (!copy.empty() && Core::FDFSave(doc, copy.c_str()) == Core::kFDFOk) {
        Core::FDFDoc again = nullptr;
        if (Core::FDFOpen(copy.c_str(), 0, &again) != Core::kFDFOk)
            std::abort();
        // Compare the fields with values: values of no usable kind are not
        // written, and a field without one that shares its name with a
        // group (a field "a" beside "a.b") becomes that group, listed no
        // more.
        FDFFields expected;
        for (const auto& field : fields) {
            if (field.second.first == Core::kFDFOk)
                expected.push_back(field);
        }
        FDFFields reread;
        for (auto& field : ReadFDFFields(again)) {
            if (field.second.first == Core::kFDFOk)
                reread.push_back(std::move(field));
        }
        Core::FDFClose(again);
        // The copy nests fields by name, which may change their order.
        std::sort(expected.begin(), expected.end());
        std::sort(reread.begin(), reread.end());
        if (reread != expected)
            std::abort();
    }
    Core::FDFClose(doc);
    return 0;
}
