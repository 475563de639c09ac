// What the analysis of a page hands the Word writer: one object per thing
// to place on the output page (a text block, rotated text, a table, a
// raster image, a vector drawing). Each knows its box in output space
// (centimetres from the displayed page's top-left corner, y downwards), may
// carry a hyperlink, and reaches the writer through ExtractedObjectVisitor.
// Objects are made once, owned through shared pointers and never copied.
#pragma once

#include "converter/PathSegments.h"
#include "converter/TextParams.h"

#include "base/Matrix.h"
#include "base/Point.h"
#include "base/Rectangle.h"
#include "base/Tetragon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class CPhrase;
class TextBlock;
} // namespace Core

namespace Converter {

namespace Preprocessing {

// A link annotation of the page; its rectangle is in PDF page space.
struct LinkObject {
    LinkObject() = default;
    LinkObject(const Math::Rectangle& area, std::u16string address, int linkKind)
        : rect(area), target(std::move(address)), kind(linkKind)
    {
        rect.flag1 = true;
        rect.flag2 = true;
    }
    Math::Rectangle rect;
    // A URI, or a file path.
    std::u16string target;
    // 1 for a URI action, 2 for a file (launch) action.
    int kind = 1;
};

} // namespace Preprocessing

using LinkPtr = std::shared_ptr<Preprocessing::LinkObject>;
using LinkList = std::vector<LinkPtr>;

// Where the page analysis places an object: its unrotated box (normalised:
// x1 <= x2, y1 the lower edge >= y2 the upper edge), its rotation in
// degrees and whether its matrix mirrors.
struct ObjectFrame {
    Math::Rectangle rect;
    float angle = 0;
    bool mirrored = false;
};

class ExtractedObjectVisitor;

class ExtractedObject {
public:
    virtual ~ExtractedObject() = default;
    // True only for a text block still marked as main-flow text.
    virtual bool IsFlowText() const = 0;
    virtual void ClearFlowText() {}
    virtual Math::Rectangle GetBoundingBox() const = 0;
    virtual void SetLink(LinkPtr link) { link_ = std::move(link); }
    virtual LinkPtr GetLink() const { return link_; }
    virtual void Accept(ExtractedObjectVisitor& visitor) = 0;

private:
    LinkPtr link_;
};

using ExtractedObjectPtr = std::shared_ptr<ExtractedObject>;
using ExtractedObjectList = std::vector<ExtractedObjectPtr>;

class RotatedTextObject;
class TextObject;
class VectorImageObject;
class RasterImageObject;
class TableObject;

class ExtractedObjectVisitor {
public:
    virtual void Visit(RotatedTextObject& object) = 0;
    virtual void Visit(TextObject& object) = 0;
    virtual void Visit(VectorImageObject& object) = 0;
    virtual void Visit(RasterImageObject& object) = 0;
    virtual void Visit(TableObject& object) = 0;

protected:
    ~ExtractedObjectVisitor() = default;
};

// A text block: paragraph entries with their runs and measured lines. It
// belongs to the main flow until the layout clears the mark; a block at a
// right angle (exactly 90, -90, 270 or -270 degrees) never does.
class TextObject : public Preprocessing::TextObject, public ExtractedObject {
public:
    explicit TextObject(const ObjectFrame& frame);
    bool IsFlowText() const override { return flowText_; }
    void ClearFlowText() override { flowText_ = false; }
    Math::Rectangle GetBoundingBox() const override { return rect; }
    void Accept(ExtractedObjectVisitor& visitor) override;

    Math::Rectangle rect;
    float angle = 0;
    bool mirrored = false;
    // The text of many objects drawn on top of each other, joined into one
    // paragraph entry: written as one paragraph, its runs at their natural
    // widths (nothing on the page measures such a pile).
    bool stacked = false;

private:
    bool flowText_;
};

// One line of rotated text: its box in the object's unrotated frame and
// its runs.
struct RotatedTextLine {
    LinkPtr link;
    Math::Rectangle rect{0, 0, 0, 0};
    std::vector<Preprocessing::TextParams> runs;
};

// Text at an angle, written as a drawing rather than in the flow.
class RotatedTextObject : public ExtractedObject {
public:
    // pageLinks: the page's link list (PDF page space), kept to give each
    // line its link.
    RotatedTextObject(const ObjectFrame& frame, LinkList pageLinks);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return rect; }
    void Accept(ExtractedObjectVisitor& visitor) override;

    // One line from the phrases of one visual line of `block`: a single run
    // with the first phrase's formatting and all the phrases' text, and the
    // line's box. pageMatrix maps PDF page space to output space; trailing
    // is taken off the right of the phrases' united local box.
    void AddLine(const std::vector<std::shared_ptr<Core::CPhrase>>& phrases, const Core::TextBlock& block,
        const Math::Matrix& pageMatrix, float trailing);
    void AddLines(const std::vector<std::vector<std::shared_ptr<Core::CPhrase>>>& lines, const Core::TextBlock& block,
        const Math::Matrix& pageMatrix);

    std::vector<RotatedTextLine> lines;
    Math::Rectangle rect;
    float angle = 0;
    bool mirrored = false;
    LinkList pageLinks;
};

// A cell of a detected table, filled by the table extractor. Borders are
// indexed by side: 0 left, 1 top, 2 right, 3 bottom; widths in output
// units, colours 0xRRGGBB.
struct CellBorderRecord {
    int32_t color = 0;
    float width = 0;
    bool present = false;
};

struct TableCell {
    CellBorderRecord borders[4];
    bool shadingPresent = false;
    int32_t shadingColor = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    // 0 none, 1 the first cell of a vertical merge, 2 a continuation.
    int verticalMerge = 0;
    std::vector<std::shared_ptr<TextObject>> texts;
};

// A detected table: its box, its grid and its cell matrix (an entry stays
// empty where no cell starts).
class TableObject : public ExtractedObject {
public:
    explicit TableObject(const Math::Rectangle& box);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return rect; }
    void Accept(ExtractedObjectVisitor& visitor) override;

    Math::Rectangle rect;
    int rowCount = 0;
    int columnCount = 0;
    std::vector<float> rowBoundaries;
    std::vector<float> columnBoundaries;
    std::vector<std::vector<std::shared_ptr<TableCell>>> cells;
};

// A bitmap placed on the page: either a file the bitmap was saved to, or
// encoded JPEG bytes (shared with the object, or the loaded stream's).
class RasterImageObject : public ExtractedObject {
public:
    // The box is the frame's rect turned by -angle about its centre.
    RasterImageObject(const ObjectFrame& frame, std::u16string path);
    // The box is the frame's rect turned by -angle and moved back so that
    // its smallest x and y are the rect's.
    RasterImageObject(const ObjectFrame& frame, const uint8_t* data, int size);
    // The same placement over encoded bytes the object shares, so that they
    // outlive the document's image stream.
    RasterImageObject(const ObjectFrame& frame, std::shared_ptr<const std::vector<uint8_t>> bytes);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return boundingBox; }
    void Accept(ExtractedObjectVisitor& visitor) override;

    Math::Rectangle boundingBox;
    ObjectFrame imageFrame;
    std::u16string imagePath;
    // Null when the image is a file; points into encodedBytes when those
    // are held.
    const uint8_t* encodedData = nullptr;
    int encodedSize = 0;
    std::shared_ptr<const std::vector<uint8_t>> encodedBytes;
};

// A vector drawing written as a shape. The outline segments and graphics
// parameters are added by the drawing extractor.
class VectorImageObject : public ExtractedObject {
public:
    VectorImageObject(const ObjectFrame& frame, const Math::Point& start);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return rect; }
    void Accept(ExtractedObjectVisitor& visitor) override;

    // The drawing path's first move-to point.
    Math::Point startPoint;
    // The outline, with the drawing's start point stamped into each segment.
    PathTarget path{startPoint};
    std::shared_ptr<GraphicsParametrs> parameters;
    Math::Rectangle rect;
    bool mirrored = false;
    float angle = 0;
};

// The link that covers more than 0.6 of the rectangle's area, the best
// covering one when several do (the earlier of equals); empty when none
// does or the rectangle has no area. Rectangles in PDF page space.
LinkPtr FindLinkForRect(const LinkList& links, const Math::Rectangle& rectangle);

// The axis-aligned box of the rectangle's corners turned by `degrees`
// (counter-clockwise with y up) about `centre`; y1 the smaller y.
Math::Rectangle TurnedBoxAbout(const Math::Rectangle& rectangle, float degrees, const Math::Point& centre);
Math::Rectangle TurnedBoxAbout(const Math::Tetragon& quad, float degrees, const Math::Point& centre);

} // namespace Converter
