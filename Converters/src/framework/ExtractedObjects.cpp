/*
 * Builds the objects extracted from a page, namely text, rotated text, tables, raster images and
 * vector images, and passes each to a visitor through Accept. Rotated content is stored with an
 * upright box, found by turning its quad back by the object's angle about its centre. Rotated text
 * gathers its lines one at a time from phrases and gives each line the page link that covers it
 * best. That lookup uses the links stored when the object was created.
 */
#include "converter/ExtractedObjects.h"

#include "base/Matrix.h"
#include "base/Tetragon.h"
#include "content/Phrase.h"
#include "text/TextBlock.h"

#include <cmath>
#include <utility>

namespace Converter {

namespace {

// Below this width or height a box counts as having none.
constexpr float kDegenerate = 0.0001f;

Math::Rectangle Flagged(Math::Rectangle rectangle)
{
    rectangle.flag1 = true;
    rectangle.flag2 = true;
    return rectangle;
}

// Compares exactly, so 89.9 is no right angle, and neither are 0 and 180.
bool IsRightAngle(float degrees)
{
    return degrees == 90 || degrees == -90 || degrees == 270 || degrees == -270;
}

bool IsDegenerate(const Math::Rectangle& box)
{
    return std::fabs(box.x2 - box.x1) < kDegenerate || std::fabs(box.y2 - box.y1) < kDegenerate;
}

// Output space keeps the lower edge (the larger y) in y1.
Math::Rectangle LowerEdgeFirst(Math::Rectangle box)
{
    // A box with y1 10 and y2 30 comes out as y1 30 and y2 10; x is not touched.
    if (box.y2 > box.y1)
        std::swap(box.y1, box.y2);
    return Flagged(box);
}

float Area(const Math::Rectangle& rectangle)
{
    return std::fabs((rectangle.x2 - rectangle.x1) * (rectangle.y2 - rectangle.y1));
}

// The quad is taken by value, so the caller's copy stays untransformed.
Math::Rectangle BoundsOf(Math::Tetragon quad, const Math::Matrix& matrix)
{
    matrix.TransformTetragon(quad);
    return quad.GetBoundingRect();
}

} // namespace

Math::Rectangle TurnedBoxAbout(const Math::Rectangle& rectangle, float degrees, const Math::Point& centre)
{
    return TurnedBoxAbout(Math::Tetragon(rectangle), degrees, centre);
}

Math::Rectangle TurnedBoxAbout(const Math::Tetragon& quad, float degrees, const Math::Point& centre)
{
    float sine = 0;
    float cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    // The translation part keeps the centre fixed. For 90 degrees about (10, 5) it is (15, -5):
    // the turn sends the centre to (-5, 10), and the shift brings it back to (10, 5).
    const Math::Matrix turn(cosine, sine, -sine, cosine, centre.x * (1 - cosine) + centre.y * sine,
        centre.y * (1 - cosine) - centre.x * sine);
    return BoundsOf(quad, turn);
}

// Only quarter turns switch flowText_ off; upright, upside-down and slanted text all leave it on.
TextObject::TextObject(const ObjectFrame& frame)
    : rect(Flagged(frame.rect)), angle(frame.angle), mirrored(frame.mirrored), flowText_(!IsRightAngle(frame.angle))
{
}

void TextObject::Accept(ExtractedObjectVisitor& visitor)
{
    visitor.Visit(*this);
}

RotatedTextObject::RotatedTextObject(const ObjectFrame& frame, LinkList links)
    : rect(Flagged(frame.rect)), angle(frame.angle), mirrored(frame.mirrored), pageLinks(std::move(links))
{
}

void RotatedTextObject::Accept(ExtractedObjectVisitor& visitor)
{
    visitor.Visit(*this);
}

// Appends one line built from the phrases, which share the block's local coordinates. The line is
// added before the check, so an empty list or a null first phrase still leaves an empty line in
// its place.
void RotatedTextObject::AddLine(const std::vector<std::shared_ptr<Core::CPhrase>>& phrases,
    const Core::TextBlock& block, const Math::Matrix& pageMatrix, float trailing)
{
    lines.emplace_back();
    RotatedTextLine& line = lines.back();
    if (phrases.empty() || !phrases.front())
        return;
    Math::Rectangle local = phrases.front()->GetLocalBBox();
    line.runs.emplace_back(*phrases.front(), Preprocessing::TextAttachments{});
    Preprocessing::TextParams& run = line.runs.back();
    for (size_t i = 1; i < phrases.size(); ++i) {
        if (!phrases[i])
            continue;
        // Later phrases add only their text; the run keeps the parameters taken from the first
        // phrase.
        run.text += Preprocessing::TextParams(*phrases[i], {}).text;
        const Math::Rectangle box = phrases[i]->GetLocalBBox();
        // Boxes without extent must not stretch the union. If the box so far has none, the next
        // one replaces it; otherwise an empty one is ignored.
        if (IsDegenerate(local))
            local = box;
        else if (!IsDegenerate(box))
            local.Unite(box);
    }
    // The trailing amount is cut in local coordinates, before any turning, where the line still
    // runs along x.
    local.x2 -= trailing;
    const Math::Tetragon quad = block.RectToQuad(local);
    // Links are matched before the page matrix is applied, so pageLinks must use the same space as
    // the block's quad.
    line.link = FindLinkForRect(pageLinks, quad.GetBoundingRect());
    const Math::Rectangle mapped = BoundsOf(quad, pageMatrix);
    Math::Tetragon onPage = quad;
    pageMatrix.TransformTetragon(onPage);
    const Math::Point centre((mapped.x1 + mapped.x2) / 2, (mapped.y1 + mapped.y2) / 2);
    // Turns the mapped quad itself, not its bounding box, which would be too large for slanted
    // text. The result is the line's upright box around the same centre.
    line.rect = LowerEdgeFirst(TurnedBoxAbout(onPage, -angle, centre));
}

void RotatedTextObject::AddLines(const std::vector<std::vector<std::shared_ptr<Core::CPhrase>>>& groups,
    const Core::TextBlock& block, const Math::Matrix& pageMatrix)
{
    for (const auto& phrases : groups)
        AddLine(phrases, block, pageMatrix, 0);
}

TableObject::TableObject(const Math::Rectangle& box) : rect(Flagged(box)) {}

void TableObject::Accept(ExtractedObjectVisitor& visitor)
{
    visitor.Visit(*this);
}

RasterImageObject::RasterImageObject(const ObjectFrame& frame, std::u16string path)
    : imageFrame(frame), imagePath(std::move(path))
{
    const Math::Rectangle& r = frame.rect;
    const Math::Point centre((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    boundingBox = LowerEdgeFirst(TurnedBoxAbout(r, -frame.angle, centre));
}

// Keeps the pointer and size as given without copying here, so the bytes must outlive their use
// through this object.
RasterImageObject::RasterImageObject(const ObjectFrame& frame, const uint8_t* data, int size)
    : imageFrame(frame), encodedData(data), encodedSize(size)
{
    Math::Matrix turn;
    turn.MakeRotationAboutCenter(-frame.angle, frame.rect);
    boundingBox = LowerEdgeFirst(BoundsOf(Math::Tetragon(frame.rect), turn));
}

// A null vector becomes a null pointer with size 0. The pointer is read before the move in the
// body, and encodedBytes then shares ownership so that it stays valid.
RasterImageObject::RasterImageObject(const ObjectFrame& frame, std::shared_ptr<const std::vector<uint8_t>> bytes)
    : RasterImageObject(frame, bytes ? bytes->data() : nullptr, bytes ? static_cast<int>(bytes->size()) : 0)
{
    encodedBytes = std::move(bytes);
}

void RasterImageObject::Accept(ExtractedObjectVisitor& visitor)
{
    visitor.Visit(*this);
}

VectorImageObject::VectorImageObject(const ObjectFrame& frame, const Math::Point& start)
    : startPoint(start), rect(Flagged(frame.rect)), mirrored(frame.mirrored), angle(frame.angle)
{
}

void VectorImageObject::Accept(ExtractedObjectVisitor& visitor)
{
    visitor.Visit(*this);
}

// Returns the link covering the largest share of the rectangle, or null when none covers enough or
// the rectangle has no area. For an area of 100, overlaps of 70 and 90 give the second link, while
// one of 50 is ignored.
LinkPtr FindLinkForRect(const LinkList& links, const Math::Rectangle& rectangle)
{
    // Shares are compared in single precision, as the areas are computed:
    // a link covering exactly 0.6 of the rectangle does not count.
    constexpr float kMinimumShare = 0.6f;
    const float area = Area(rectangle);
    if (area == 0)
        return nullptr;
    LinkPtr best;
    float bestShare = 0;
    for (const auto& link : links) {
        if (!link)
            continue;
        Math::Rectangle overlap = link->rect;
        overlap.Intersect(rectangle);
        const float share = Area(overlap) / area;
        // The strict comparison lets the earlier link win when two cover the same share.
        if (share > kMinimumShare && share > bestShare) {
            best = link;
            bestShare = share;
        }
        // Full coverage cannot be beaten, so the search stops.
        if (bestShare == 1)
            break;
    }
    return best;
}

} // namespace Converter
