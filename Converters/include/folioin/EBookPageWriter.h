// EBook::EBookPageWriter: turns one page layout into PDF content on one page
// of a part document: filled rectangles become filled rectangle paths ahead
// of everything else, each line's text runs one editable text block through
// the text placer. One writer per page, on the worker that owns the part.
#pragma once

#include "base/Rectangle.h"
#include "folioin/EBookLayout.h"
#include "folioin/EBookTextPlacer.h"

#include <array>
#include <memory>

namespace Core {
class Document;
class Page;
} // namespace Core

namespace EBook {

// A rectangle in PDF space: its left edge, lower edge, width and height.
struct PlacedRectangle {
    float x = 0;
    float bottom = 0;
    float width = 0;
    float height = 0;
};

class EBookPageWriter {
public:
    // margins: left, top, right, bottom.
    EBookPageWriter(std::shared_ptr<Core::Document> document, std::shared_ptr<EBookPageLayout> layout,
        const std::array<float, 4>& margins, bool fontsFailed);

    // Writes the layout onto the page; nothing without a layout, a document
    // or such a page.
    void WritePage(int pageIndex);

    // Where a layout rectangle lands on a page of height H (y measured down
    // from the top); a rectangle taller than the page is cut to the margins.
    static PlacedRectangle PlaceRectangle(const EBookFillRect& rect, float pageHeight,
        const std::array<float, 4>& margins);

    // The page's visible box as last read or widened.
    const Math::Rectangle& Box() const { return m_box; }

private:
    void WriteRectangle(const std::shared_ptr<Core::Page>& page, const EBookFillRect& rect, std::size_t position);
    void WriteLine(int pageIndex, const EBookPageLine& line);
    void WriteText(int pageIndex, const EBookText& text, bool firstOfLine);

    std::shared_ptr<Core::Document> m_document;
    EBookTextPlacer m_placer;
    std::shared_ptr<EBookPageLayout> m_layout;
    std::array<float, 4> m_margins;
    Math::Rectangle m_box;
    float m_height = 0;
    bool m_fontsFailed = false;
};

} // namespace EBook
