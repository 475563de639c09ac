// The page layout records: what one page of a laid-out book holds, in the
// engine's units on the page (x to the right from the left edge, y down from
// the top edge), colours as ARGB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EBook {

struct EBookLink {
    int owner = 1;      // 1 a text run, 2 an image
    int type = 1;       // 1 internal, 2 external
    int start = 0;      // text: first character in the line's text; image: its x
    int end = 0;        // text: past the last character; image: its y
    std::u16string uri; // external links
    int page = 0;       // internal links: zero-based target page
};

struct EBookObject {
    explicit EBookObject(int t) : type(t) {}
    virtual ~EBookObject() = default;
    int type; // 1 text, 2 image
    int x = 0;
    int y = 0;
};

struct EBookText : EBookObject {
    EBookText() : EBookObject(1) {}
    std::u16string text;
    int size = 12;
    std::string family;
    std::string format;
    int style = 0; // bit 0 italic, bit 1 bold
    uint32_t colour = 0xFF000000;
};

struct EBookImage : EBookObject {
    EBookImage() : EBookObject(2) {}
    std::u16string path;
    int width = 0;
    int height = 0;
    std::shared_ptr<EBookLink> link;
};

struct EBookFillRect {
    int x = 0;
    int y = 0;
    int height = 0;
    int width = 0;
    uint32_t colour = 0;
};

class EBookPageLine {
public:
    // A text run that follows a text run of the same look joins it.
    void AddObject(const std::shared_ptr<EBookObject>& object);
    // A text link that continues the one before it to the same target
    // extends it.
    void AddLink(const std::shared_ptr<EBookLink>& link);

    std::vector<std::shared_ptr<EBookObject>> objects;
    std::vector<std::shared_ptr<EBookLink>> links;
};

struct EBookPageLayout {
    std::vector<std::shared_ptr<EBookPageLine>> lines;
    std::vector<std::shared_ptr<EBookFillRect>> rects;
};

} // namespace EBook
