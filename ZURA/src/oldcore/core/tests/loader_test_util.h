// Small PDF files built in memory for the loader's tests, a temporary
// folder to write them to, and loading them from there.
#pragma once

#include "file/PDFFile.h"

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

// Writes plain objects, then object streams holding the other objects, then
// a cross-reference stream (numbered after every other object).
struct ObjectStreamFile {
    struct Packed {
        int number = 0;
        std::vector<std::pair<int, std::string>> objects;
        // Bytes after the objects (white space makes the decoded data large).
        std::string padding;
        // When set, written as the stream's data under /Filter /FlateDecode
        // instead of the plain pairs and objects: a stream that is damaged.
        std::string damagedData;
        // Replaces the computed /First.
        int64_t first = -1;
    };
    std::vector<std::pair<int, std::string>> plain;
    std::vector<Packed> streams;
    int root = 1;

    std::string Build() const
    {
        std::string out = "%PDF-1.5\n";
        // number -> (kind, field 2, field 3) of the cross-reference stream.
        std::map<int, std::pair<int, std::pair<int64_t, int>>> rows;
        for (const auto& [number, body] : plain) {
            rows[number] = {1, {static_cast<int64_t>(out.size()), 0}};
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
        for (const Packed& stream : streams) {
            std::string pairs;
            std::string bodies;
            for (size_t i = 0; i < stream.objects.size(); ++i) {
                const auto& [number, body] = stream.objects[i];
                pairs += std::to_string(number) + " " + std::to_string(bodies.size()) + " ";
                bodies += body + "\n";
                rows[number] = {2, {stream.number, static_cast<int>(i)}};
            }
            const std::string data = stream.damagedData.empty() ? pairs + bodies + stream.padding : stream.damagedData;
            const int64_t first = stream.first >= 0 ? stream.first : static_cast<int64_t>(pairs.size());
            rows[stream.number] = {1, {static_cast<int64_t>(out.size()), 0}};
            out += std::to_string(stream.number) + " 0 obj\n<< /Type /ObjStm /N "
                + std::to_string(stream.objects.size()) + " /First " + std::to_string(first)
                + (stream.damagedData.empty() ? "" : " /Filter /FlateDecode") + " /Length "
                + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        }
        const int xrefNumber = rows.empty() ? 1 : rows.rbegin()->first + 1;
        rows[xrefNumber] = {1, {static_cast<int64_t>(out.size()), 0}};
        std::string table;
        for (int number = 0; number <= xrefNumber; ++number) {
            const auto found = rows.find(number);
            const auto row = found == rows.end() ? std::make_pair(0, std::make_pair(int64_t(0), 0)) : found->second;
            table.push_back(static_cast<char>(row.first));
            for (int shift = 24; shift >= 0; shift -= 8)
                table.push_back(static_cast<char>((row.second.first >> shift) & 0xFF));
            table.push_back(static_cast<char>((row.second.second >> 8) & 0xFF));
            table.push_back(static_cast<char>(row.second.second & 0xFF));
        }
        const int64_t xrefOffset = static_cast<int64_t>(out.size());
        out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xrefNumber + 1)
            + " /W [1 4 2] /Root " + std::to_string(root) + " 0 R /Length " + std::to_string(table.size())
            + " >>\nstream\n" + table + "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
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
        path_ = mkdtemp(buffer.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

    // Writes the bytes to a file in the folder; answers its path as UTF-16.
    std::u16string Write(const std::string& name, const std::string& bytes) const
    {
        const auto path = path_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

private:
    std::filesystem::path path_;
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
