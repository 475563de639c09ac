// Small PDF files with one stream per object for the streaming Flate tests.
#pragma once

#include "file/PDFFile.h"
#include "cos/PDFObject.h"
#include "loader_test_util.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace flatestream_test {

// A catalog (1), an empty page tree (2) and one stream object per entry of
// `streams`, numbered from 3: each a dictionary body (without << >>) and its
// data. The catalog refers to every stream, so that tools rewriting the file
// keep them.
inline std::string StreamsFile(const std::vector<std::pair<std::string, std::string>>& streams)
{
    loadertest::ClassicFile file;
    std::string references;
    for (size_t i = 0; i < streams.size(); ++i)
        references += std::to_string(3 + i) + " 0 R ";
    file.objects.push_back({1, "<< /Type /Catalog /Pages 2 0 R /TestStreams [" + references + "] >>"});
    file.objects.push_back({2, "<< /Type /Pages /Kids [] /Count 0 >>"});
    int number = 3;
    for (const auto& [dictionary, data] : streams)
        file.objects.push_back({number++, "<< " + dictionary + " /Length " + std::to_string(data.size()) +
                                              " >>\nstream\n" + data + "\nendstream"});
    return file.Build();
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Core::PDFObjectStream* StreamAt(Core::PDFFile& file, uint32_t number)
{
    return Core::PDFObjectCast<Core::PDFObjectStream>(file.LoadObjByRef(Core::PDFObjectReference(number, 0)));
}

inline std::u16string Wide(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

} // namespace flatestream_test
