// Where a word may break at a line's end: libhyphen's patterns for US
// English, the dictionary Debian's hyphen-en-us installs.
#pragma once

#include <string>
#include <vector>

namespace ebook {

class Hyphenator {
public:
    Hyphenator();
    ~Hyphenator();
    Hyphenator(const Hyphenator&) = delete;
    Hyphenator& operator=(const Hyphenator&) = delete;

    bool Available() const { return dictionary_ != nullptr; }
    // Byte offsets inside a UTF-8 word after which it may be hyphenated;
    // at least two letters stay before a break and three after it.
    std::vector<size_t> Points(const std::string& word) const;

private:
    void* dictionary_ = nullptr;
};

} // namespace ebook
