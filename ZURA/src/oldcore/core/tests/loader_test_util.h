// Small PDF files built in memory for the loader's tests, a temporary
// folder to write them to, and loading them from there.
#pragma once

#include "file/PDF_File.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace loadertest {

// Writes objects, then a classic cross-reference section and trailer.
// offsets receives the file offset of every object.
struct ClassicFile {
    std::string header = "%PDF-1.4\n";
    std::vector<std::pair<int, std::string>> objects;
    std::string trailerExtra;  // more trailer entries, e.g. "/Info 3 0 R"
    int root = 1;
    std::string lineEnd = "\r\n";
    std::map<int, int64_t> offsets;
    int64_t xrefOffset = 0;

    std::string Build()
    {
        std::string out = header;
        int largest = 0;
        for (const auto& [number, body] : objects) {
            offsets[number] = static_cast<int64_t>(out.size());
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
            largest = std::max(largest, number);
        }
        xrefOffset = static_cast<int64_t>(out.size());
        out += "xref\n0 " + std::to_string(largest + 1) + "\n";
        out += "0000000000 65535 f" + lineEnd;
        char line[32];
        for (int n = 1; n <= largest; ++n) {
            if (offsets.count(n))
                std::snprintf(line, sizeof line, "%010lld 00000 n", static_cast<long long>(offsets[n]));
            else
                std::snprintf(line, sizeof line, "0000000000 00000 f");
            out += line + lineEnd;
        }
        out += "trailer\n<< /Size " + std::to_string(largest + 1) + " /Root " + std::to_string(root) + " 0 R "
            + trailerExtra + " >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
        return out;
    }
};

// A folder under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "loader-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        m_path = mkdtemp(buffer.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

    // Writes the bytes to a file in the folder; answers its path as UTF-16.
    std::u16string Write(const std::string& name, const std::string& bytes) const
    {
        const auto path = m_path / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

private:
    std::filesystem::path m_path;
};

// Writes the bytes into the folder and loads them as a PDF file; core
// exceptions of the load pass to the caller.
inline std::unique_ptr<Core::PDFFile> Open(const TempDir& dir, const std::string& bytes)
{
    auto file = std::make_unique<Core::PDFFile>();
    file->Load(dir.Write("test.pdf", bytes), nullptr);
    return file;
}

} // namespace loadertest
