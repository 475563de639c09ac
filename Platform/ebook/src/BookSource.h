// A book turned into one HTML text for the layout engine, whatever its
// format: the markup, the book's own style sheets, and the streams
// (images, fonts) that the markup names.
#pragma once

#include "Archive.h"
#include "FontObfuscation.h"
#include "ebook/Engine.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ebook {

struct FontFaceRule {
    std::string family;
    bool bold = false;
    bool italic = false;
    std::string reference; // container name of the font file
};

struct BookSource {
    // The body of the book as UTF-8 HTML, in pieces cut between top-level
    // elements (and between the files of an EPUB), which the engine lays out
    // one after the other so that only one piece's layout objects live at a
    // time.
    std::vector<std::string> chunks;
    std::vector<std::string> styleSheets; // the book's own CSS, in order
    std::vector<FontFaceRule> fontFaces;
    std::unique_ptr<Archive> archive;         // EPUB only
    std::map<std::string, std::string> blobs; // streams kept in memory (FictionBook binaries)
    // Container names of the EPUB's obfuscated fonts, with how each is undone
    // when it is read.
    std::map<std::string, FontObfuscation> obfuscatedFonts;
    std::string codeBase;                     // folder of the EPUB package document
    std::string folder;                       // other books: the folder their images are read from
    int result = LoadOk;
    std::string message; // why the book did not load, in words
    uint64_t maxStreamBytes = 0;

    void Fail(const std::string& why);

    std::optional<std::string> Stream(const std::string& name) const;
};

// Reads a book of any supported format; result tells how it went.
BookSource LoadBookSource(const std::string& path, const Limits& limits);

// Parses the @font-face rules of a sheet; references are resolved against
// the sheet's own container name.
void CollectFontFaces(const std::string& css, const std::string& sheetName, std::vector<FontFaceRule>& out);

// Plain text as UTF-8: a BOM picks UTF-8 or UTF-16; otherwise valid UTF-8
// stays, and anything else is read as Windows-1252. NUL bytes are dropped.
std::string DecodeText(const std::string& bytes);

std::string EscapeHtml(const std::string& text);

} // namespace ebook
