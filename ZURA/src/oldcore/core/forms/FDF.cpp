// Core::FDF over the FDF toolkit's calls (see FDF.h).
#include "forms/FDF.h"

#include <string>

namespace Core {

namespace {

// The toolkit's two-call buffer protocol: ask for the length, then read
// into a zeroed buffer two bytes longer.
template <class Call>
std::pair<int32_t, std::string> ReadFDFBuffer(Call call)
{
    // This call's result is ignored because only the length matters; the second call decides
    // success, and a length left at 0 still gives a valid two-byte buffer.
    size_t needed = 0;
    call(nullptr, 0, &needed);
    std::string buffer(needed + 2, '\0');
    const int32_t result = call(buffer.data(), buffer.size(), &needed);
    if (result != kFDFOk)
        return {result, std::string()};
    // The string keeps its full size: with needed at 5, it has 7 bytes, so callers must not take
    // size() for the text's length.
    return {kFDFOk, std::move(buffer)};
}

} // namespace

FDF::FDF()
{
    openResult_ = FDFCreate(&handle_);
}

FDF::FDF(const std::string& path)
{
    openResult_ = FDFOpen(path.c_str(), 0, &handle_);
}

FDF::~FDF()
{
    // The test is on the handle, not on openResult_, so a null handle never reaches the toolkit.
    if (handle_)
        FDFClose(handle_);
}

std::pair<int32_t, std::string> FDF::FirstFieldName() const
{
    return ReadFDFBuffer([this](char* buffer, size_t size, size_t* needed) {
        return FDFNextFieldName(handle_, nullptr, buffer, size, needed);
    });
}

std::pair<int32_t, std::string> FDF::NextFieldName(const std::string& previous) const
{
    // The name goes in as a C string, so the zero bytes that end an earlier answer do no harm.
    return ReadFDFBuffer([this, &previous](char* buffer, size_t size, size_t* needed) {
        return FDFNextFieldName(handle_, previous.c_str(), buffer, size, needed);
    });
}

std::pair<int32_t, std::string> FDF::GetValue(const std::string& name) const
{
    return ReadFDFBuffer([this, &name](char* buffer, size_t size, size_t* needed) {
        return FDFGetValue(handle_, name.c_str(), buffer, size, needed);
    });
}

int32_t FDF::Save(const std::string& path) const
{
    return FDFSave(handle_, path.c_str());
}

} // namespace Core
