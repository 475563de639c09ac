// What the extractor chain hands a writer: one object per thing to place on
// the output page (a text block, rotated text, a table, a raster image, a
// vector drawing). Each knows its box, may carry a hyperlink, and reaches
// the writer through ExtractedObjectVisitor.
#pragma once

#include "converter/TextParams.h"

#include "base/Rectangle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class PageElement;
} // namespace Core

namespace Converter {

class Table;

namespace Preprocessing {

// A hyperlink found on the page; its rectangle comes first.
struct LinkObject {
    Math::Rectangle rectangle;
};

} // namespace Preprocessing

using LinkPtr = std::shared_ptr<Preprocessing::LinkObject>;

// How the chain describes an object: its rectangle, its rotation in degrees
// and one further value of the chain's.
struct ObjectDescription {
    Math::Rectangle rectangle;
    float rotation = 0;
    int32_t value = 0;
};

class ExtractedObjectVisitor;

class ExtractedObject {
public:
    virtual ~ExtractedObject() = default;
    // True only for a text object still marked as main-flow text.
    virtual bool IsFlowText() const = 0;
    virtual void ClearFlowText() {}
    virtual Math::Rectangle GetBoundingBox() const = 0;
    virtual void SetLink(LinkPtr link) { m_link = std::move(link); }
    virtual LinkPtr GetLink() const { return m_link; }
    virtual void Accept(ExtractedObjectVisitor& visitor) = 0;

private:
    LinkPtr m_link;
};

class RotatedTextObject;
class TextObject;
class VectorImageObject;
class RasterImageObject;
class TableObject;

class ExtractedObjectVisitor {
public:
    virtual ~ExtractedObjectVisitor() = default;
    virtual void Visit(RotatedTextObject& object) = 0;
    virtual void Visit(TextObject& object) = 0;
    virtual void Visit(VectorImageObject& object) = 0;
    virtual void Visit(RasterImageObject& object) = 0;
    virtual void Visit(TableObject& object) = 0;
};

// A text block. It is main-flow text unless it stands at a right angle
// (90, -90, 270 or -270 degrees exactly).
class TextObject : public ExtractedObject {
public:
    explicit TextObject(const ObjectDescription& description);
    bool IsFlowText() const override { return m_flowText; }
    void ClearFlowText() override { m_flowText = false; }
    Math::Rectangle GetBoundingBox() const override { return m_text.GetRectangle(); }
    void Accept(ExtractedObjectVisitor& visitor) override { visitor.Visit(*this); }

    Preprocessing::TextObject& GetText() { return m_text; }
    const Preprocessing::TextObject& GetText() const { return m_text; }

private:
    Preprocessing::TextObject m_text;
    bool m_flowText;
};

class RotatedTextObject : public ExtractedObject {
public:
    explicit RotatedTextObject(const ObjectDescription& description);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return m_rectangle; }
    void Accept(ExtractedObjectVisitor& visitor) override { visitor.Visit(*this); }

    std::vector<Preprocessing::TextLine>& GetLines() { return m_lines; }
    float GetRotation() const { return m_rotation; }
    int32_t GetValue() const { return m_value; }

private:
    std::vector<Preprocessing::TextLine> m_lines;
    Math::Rectangle m_rectangle;
    float m_rotation;
    int32_t m_value;
};

class TableObject : public ExtractedObject {
public:
    TableObject(const ObjectDescription& description, std::shared_ptr<Table> table);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return m_rectangle; }
    void Accept(ExtractedObjectVisitor& visitor) override { visitor.Visit(*this); }

    const std::shared_ptr<Table>& GetTable() const { return m_table; }

private:
    Math::Rectangle m_rectangle;
    std::shared_ptr<Table> m_table;
};

class RasterImageObject : public ExtractedObject {
public:
    // The box is the image's rectangle turned by the rotation about its
    // centre.
    RasterImageObject(const ObjectDescription& description, std::u16string imagePath);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return m_boundingBox; }
    void Accept(ExtractedObjectVisitor& visitor) override { visitor.Visit(*this); }

    const Math::Rectangle& GetImageRectangle() const { return m_imageRectangle; }
    float GetRotation() const { return m_rotation; }
    int32_t GetValue() const { return m_value; }
    const std::u16string& GetImagePath() const { return m_imagePath; }

private:
    Math::Rectangle m_boundingBox;
    Math::Rectangle m_imageRectangle;
    float m_rotation;
    int32_t m_value;
    std::u16string m_imagePath;
};

class VectorImageObject : public ExtractedObject {
public:
    VectorImageObject(const ObjectDescription& description, std::shared_ptr<Core::PageElement> drawing);
    bool IsFlowText() const override { return false; }
    Math::Rectangle GetBoundingBox() const override { return m_rectangle; }
    void Accept(ExtractedObjectVisitor& visitor) override { visitor.Visit(*this); }

    const std::shared_ptr<Core::PageElement>& GetDrawing() const { return m_drawing; }
    std::vector<std::shared_ptr<Core::PageElement>>& GetParts() { return m_parts; }
    int32_t GetValue() const { return m_value; }
    float GetRotation() const { return m_rotation; }

private:
    std::shared_ptr<Core::PageElement> m_drawing;
    std::vector<std::shared_ptr<Core::PageElement>> m_parts;
    Math::Rectangle m_rectangle;
    int32_t m_value;
    float m_rotation;
};

// The link that covers more than 0.6 of the rectangle's area, the best
// covering one when several do (the earlier of equals); empty when none
// does or the rectangle has no area.
LinkPtr FindLinkForRect(const std::vector<LinkPtr>& links, const Math::Rectangle& rectangle);

} // namespace Converter
