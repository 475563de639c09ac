// EBook::EBookPageWriter: turns one page layout into PDF content on one page
// of a part document: filled rectangles become filled rectangle paths ahead
// of everything else, each line's text runs one editable text block through
// the text placer, images become image XObjects (with a soft mask when the
// file has alpha) and links become link annotations. One writer per page, on
// the worker that owns the part.
#pragma once

#include "base/Rectangle.h"
#include "folioin/EBookLayout.h"
#include "folioin/EBookTextPlacer.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class Document;
class Page;
class XObjectImage;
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
    const Math::Rectangle& Box() const { return box_; }

    // The image file as an 8-bit DeviceRGB image XObject at the file's
    // resolution, with an 8-bit DeviceGray soft mask of its alpha when it
    // has any; null when the file cannot be loaded (a UTF-8 path).
    static std::shared_ptr<Core::XObjectImage> LoadImage(const std::string& path);

    // A URI as a link writes it: the text's UTF-8 with every byte outside
    // printable ASCII percent-encoded, since a PDF URI is 7-bit.
    static std::string EncodeUri(const std::u16string& uri);

    // After the parts are joined: every go-to link of the document whose
    // destination names its page by number is made to name that page's
    // object, since an integer page is valid only in a remote go-to. A
    // number with no such page is left as it is. Answers the links changed.
    static int LinkPagesByReference(Core::Document& document);

private:
    void WriteRectangle(const std::shared_ptr<Core::Page>& page, const EBookFillRect& rect, std::size_t position);
    void WriteLine(int pageIndex, const EBookPageLine& line);
    void WriteText(int pageIndex, const EBookText& text, bool firstOfLine);
    void WriteImage(const std::shared_ptr<Core::Page>& page, const EBookImage& image);
    void WriteTextLinks(const std::shared_ptr<Core::Page>& page, int pageIndex, const EBookPageLine& line);
    void MakeLink(const std::shared_ptr<Core::Page>& page, const Math::Rectangle& rect, const EBookLink& link);

    std::shared_ptr<Core::Document> document_;
    EBookTextPlacer placer_;
    std::shared_ptr<EBookPageLayout> layout_;
    std::array<float, 4> margins_;
    Math::Rectangle box_;
    float height_ = 0;
    // UserUnit x 96/72: layout units are screen pixels at 100 % zoom.
    float displayScale_ = 1;
    bool fontsFailed_ = false;
    // The line being written: its text block (-1 before its first run) and,
    // for each character of its runs' text in order, the position of that
    // character in the block (-1 for a character that left none).
    int lineBlock_ = -1;
    std::vector<int> linePositions_;
    int lineNextPosition_ = 0;
};

} // namespace EBook
