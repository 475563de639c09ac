// Writes small PDF files for the document tests: numbered object bodies and
// a trailer, with a classic cross-reference table whose offsets are computed
// here, so that a test states only the structure it is about.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

class PdfTestWriter {
public:
    // body is the text between "N 0 obj" and "endobj".
    void Object(int number, const std::string& body) { objects_[number] = body; }

    // trailerEntries go inside the trailer dictionary ("/Root 1 0 R").
    std::string Bytes(const std::string& trailerEntries) const
    {
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        int size = 1;
        std::map<int, size_t> offsets;
        for (const auto& [number, body] : objects_) {
            offsets[number] = out.size();
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
            size = number + 1 > size ? number + 1 : size;
        }
        const size_t xref = out.size();
        out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
        for (int n = 1; n < size; ++n) {
            char line[32];
            auto it = offsets.find(n);
            if (it == offsets.end())
                std::snprintf(line, sizeof line, "0000000000 65535 f \n");
            else
                std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
            out += line;
        }
        out += "trailer\n<</Size " + std::to_string(size) + " " + trailerEntries + ">>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    // Writes the file under the test's binary folder and returns its path.
    // Each test process writes into a folder of its own: test programs (and
    // the shards of one program) run side by side and use the same names.
    std::string Write(const std::string& name, const std::string& trailerEntries) const
    {
        std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "docstruct_files"
            / std::to_string(static_cast<long>(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << Bytes(trailerEntries);
        return path.string();
    }

    // A catalog (1), a /Pages node (2) and count pages (3, 4, ...).
    static PdfTestWriter Flat(int count)
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        std::string kids;
        for (int i = 0; i < count; ++i) {
            kids += std::to_string(3 + i) + " 0 R ";
            writer.Object(3 + i, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(100 + i) + " 200]>>");
        }
        writer.Object(2, "<</Type/Pages/Count " + std::to_string(count) + "/Kids[" + kids + "]>>");
        return writer;
    }

private:
    std::map<int, std::string> objects_;
};
