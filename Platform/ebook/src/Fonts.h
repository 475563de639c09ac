// The faces the engine lays text out with: font files registered by the
// caller or embedded in the book, looked up by family and style, measured
// with HarfBuzz (kerning on) over FreeType.
#pragma once

#include "ebook/Engine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ebook {

class FontSet {
public:
    FontSet();
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    bool AddFile(const std::string& path);
    // Fonts of the book: the family is the one its style declares.
    bool AddMemory(std::string data, const std::string& family, bool bold, bool italic);
    void AddAlias(const std::string& family, const std::string& installedFamily);

    // A font instance for a CSS family list at a pixel size; never null while
    // any face is known (the first registered family stands in).
    struct Instance;
    Instance* Get(const std::string& families, int size, bool bold, bool italic);
    int Width(Instance* font, const char* utf8, size_t length);
    const std::shared_ptr<const Font>& Describe(Instance* font) const;
    void Metrics(Instance* font, int& ascent, int& descent, int& height, int& xHeight) const;

    bool Empty() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ebook
