// Small PDF files written in memory for the fuzz targets that put the
// input inside a document (a page's content, a signature's bytes): the
// numbered objects in order, a cross-reference table that finds them and a
// trailer naming object 1 as the catalog.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace fuzz {

// objects: object number -> the text between "N 0 obj" and "endobj".
inline std::string MakePdf(const std::map<int, std::string>& objects)
{
    std::string pdf = "%PDF-1.7\n";
    std::map<int, size_t> offsets;
    int size = 1;
    for (const auto& [number, body] : objects) {
        offsets[number] = pdf.size();
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        size = number + 1;
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int number = 1; number < size; ++number) {
        char line[32];
        const auto found = offsets.find(number);
        std::snprintf(line, sizeof line, "%010zu %05d %c \n", found == offsets.end() ? 0 : found->second,
            found == offsets.end() ? 65535 : 0, found == offsets.end() ? 'f' : 'n');
        pdf += line;
    }
    pdf +=
        "trailer\n<</Size " + std::to_string(size) + "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A stream object's text: the dictionary entries (without << >>), the
// length, and the bytes.
inline std::string StreamObject(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

} // namespace fuzz
