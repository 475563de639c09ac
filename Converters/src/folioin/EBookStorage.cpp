#include "charsetkit/Paths.h"
#include "ebook/Engine.h"
#include "folioin/EBookManager.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace EBook {

namespace {

// The last part of a reference as a plain file name: only letters, digits,
// ".", "-" and "_" stay, and it never starts with a dot.
std::string PlainName(const std::string& reference)
{
    const auto slash = reference.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? reference : reference.substr(slash + 1);
    std::string name;
    for (const char c : last)
        name += (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    while (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    if (name.size() > 80)
        name.erase(0, name.size() - 80);
    return name.empty() ? "stream" : name;
}

} // namespace

EBookStorage::EBookStorage(std::u16string folder) : folder_(std::move(folder))
{
    std::error_code error;
    std::filesystem::create_directories(charsetkit::NativePath(folder_), error);
}

EBookStorage::~EBookStorage()
{
    // The working folder goes with everything in it; a failure to remove it
    // leaves files behind and nothing else.
    std::error_code error;
    std::filesystem::remove_all(charsetkit::NativePath(folder_), error);
}

std::u16string EBookStorage::WriteStream(const std::string& data, const std::string& reference)
{
    if (data.empty())
        return {};
    if (const auto found = written_.find(reference); found != written_.end())
        return found->second;
    // A number of its own keeps every reference apart, whatever its name.
    const std::string name = std::to_string(++counter_) + "_" + PlainName(reference);
    const std::filesystem::path path = charsetkit::NativePath(folder_) / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out)
        return {};
    std::u16string result = charsetkit::WidePath(path);
    written_.emplace(reference, result);
    return result;
}

std::u16string EBookStorage::GetImagePath(const ebook::Document& document, const ebook::Node& node)
{
    if (node.imageReference.empty())
        return {};
    if (const auto found = written_.find(node.imageReference); found != written_.end())
        return found->second;
    const auto data = document.ImageData(node);
    return data ? WriteStream(*data, node.imageReference) : std::u16string();
}

void EBookStorage::ExtractFont(const ebook::Document& document, const std::string& reference)
{
    if (!document.HasContainer())
        return;
    const std::string base = document.Property("doc.file.code.base");
    const std::string name = base.empty() ? reference : base + reference;
    const auto data = document.OpenStream(name);
    if (!data)
        return;
    const std::u16string path = WriteStream(*data, name);
    if (!path.empty())
        fonts_.push_back(path);
}

} // namespace EBook
