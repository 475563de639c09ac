#include "converter/ExtractedObjects.h"

#include "base/Matrix.h"
#include "base/Tetragon.h"

#include <cmath>

namespace Converter {

namespace {

Math::Rectangle Flagged(Math::Rectangle rectangle)
{
    rectangle.flag1 = true;
    rectangle.flag2 = true;
    return rectangle;
}

bool IsRightAngle(float degrees)
{
    return degrees == 90 || degrees == -90 || degrees == 270 || degrees == -270;
}

// The bounding box of the rectangle turned by `degrees` about its centre.
Math::Rectangle TurnedBox(const Math::Rectangle& rectangle, float degrees)
{
    float sine = 0;
    float cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    const float cx = (rectangle.x1 + rectangle.x2) / 2;
    const float cy = (rectangle.y1 + rectangle.y2) / 2;
    Math::Tetragon quad(rectangle);
    const Math::Matrix turn(cosine, sine, -sine, cosine, cx - cosine * cx + sine * cy, cy - sine * cx - cosine * cy);
    turn.TransformTetragon(quad);
    return Flagged(quad.GetBoundingRect());
}

float Area(const Math::Rectangle& rectangle)
{
    return std::fabs((rectangle.x2 - rectangle.x1) * (rectangle.y2 - rectangle.y1));
}

} // namespace

TextObject::TextObject(const ObjectDescription& description)
    : m_text(Flagged(description.rectangle), description.rotation, description.value),
      m_flowText(!IsRightAngle(description.rotation))
{
}

RotatedTextObject::RotatedTextObject(const ObjectDescription& description)
    : m_rectangle(Flagged(description.rectangle)), m_rotation(description.rotation), m_value(description.value)
{
}

TableObject::TableObject(const ObjectDescription& description, std::shared_ptr<Table> table)
    : m_rectangle(Flagged(description.rectangle)), m_table(std::move(table))
{
}

RasterImageObject::RasterImageObject(const ObjectDescription& description, std::u16string imagePath)
    : m_boundingBox(TurnedBox(description.rectangle, description.rotation)),
      m_imageRectangle(Flagged(description.rectangle)),
      m_rotation(description.rotation),
      m_value(description.value),
      m_imagePath(std::move(imagePath))
{
}

VectorImageObject::VectorImageObject(const ObjectDescription& description, std::shared_ptr<Core::PageElement> drawing)
    : m_drawing(std::move(drawing)),
      m_rectangle(Flagged(description.rectangle)),
      m_value(description.value),
      m_rotation(description.rotation)
{
}

LinkPtr FindLinkForRect(const std::vector<LinkPtr>& links, const Math::Rectangle& rectangle)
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
        Math::Rectangle overlap = link->rectangle;
        overlap.Intersect(rectangle);
        const float share = Area(overlap) / area;
        if (share > kMinimumShare && share > bestShare) {
            best = link;
            bestShare = share;
        }
        if (bestShare == 1)
            break;
    }
    return best;
}

} // namespace Converter
