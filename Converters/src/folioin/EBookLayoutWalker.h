// The walk over one page of the engine's render tree, in the order the
// engine draws it, recording text runs, images, filled rectangles and links.
#pragma once

#include "ebook/Engine.h"
#include "folioin/EBookManager.h"

#include <unordered_map>
#include <vector>

namespace EBook {

// For a node of many children, the highest bottom of its children up to each
// one and the lowest top from each one on: a page's walk then goes only
// through the children that can reach the page, and a long book's pages
// cost by what they hold, not by the book's length. Made once per layout.
struct ChildSpanCache {
    struct Spans {
        std::vector<int> bottomsSoFar;
        std::vector<int> topsFromHere;
    };
    std::unordered_map<const ebook::Node*, Spans> nodes;
};

class EBookLayoutWalker {
public:
    // The lines come laid out at the page's text width already: the walk
    // needs the text area's origin and the page's visible height only.
    EBookLayoutWalker(EBookStorage& storage, EBookPageLayout& layout, const ebook::Document& view, int x0, int y0,
        int dy, ChildSpanCache* spans = nullptr);

    void Walk(const ebook::Node& node, int docX, int docY);

private:
    void ExtractText(const ebook::Node& node, int x, int y);
    void AddBorder(int x, int y, int width, int height, uint32_t first, uint32_t second);
    std::shared_ptr<EBookLink> FindLink(const ebook::Node* node) const;
    static int Padding(const ebook::Length& length, const ebook::Node& node);
    // The children of node that can reach the page, as [first, last).
    std::pair<size_t, size_t> ChildrenOnPage(const ebook::Node& node, int docY);

    EBookStorage& storage_;
    EBookPageLayout& layout_;
    const ebook::Document& view_;
    int x0_;
    int y0_;
    int dy_;
    int bottom_;
    ChildSpanCache* spans_;
};

} // namespace EBook
