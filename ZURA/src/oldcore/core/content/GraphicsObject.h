// Core::GraphicsObject: the base of every element that paints (phrases,
// paths, inline images, image and shading uses). It holds the graphics
// state the element was drawn with, writes the operators that establish it
// before the element's own, and measures the element in page space.
//
// The element matrix is the element's own; the other parameters of its
// state are shared with the elements drawn under the same ones and copied
// when one of them changes them (ChangeGraphicsState).
// Core::ShadingImage is a shading use ("sh").
#pragma once

#include "base/CopyOnWrite.h"
#include "base/Tetragon.h"
#include "content/PageElement.h"
#include "graphics/Element_Graphics_State.h"

#include <string>

namespace Core {

class Shading;

class GraphicsObject : public PageElement {
public:
    using SharedParameters = CopyOnWrite<GraphicsParameters>;

    explicit GraphicsObject(const CElement_Graphics_State& state)
        : matrix_(state.matrix), state_(static_cast<const GraphicsParameters&>(state))
    {
    }
    GraphicsObject(const Math::Matrix& matrix, const SharedParameters& state) : matrix_(matrix), state_(state) {}

    // The graphics-state operators; every drawable element calls it first.
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    // The local box mapped through the element matrix.
    Math::Rectangle GetBBox() const override;
    // The element's box in its own space.
    virtual Math::Rectangle GetLocalBBox() const = 0;
    // The unit square mapped through the element matrix.
    virtual Math::Tetragon GetUnitSquare() const;

    const GraphicsParameters& GetGraphicsState() const { return state_.Get(); }
    // The parameters to change: this element's own from then on (the
    // elements that shared them keep theirs).
    GraphicsParameters& ChangeGraphicsState() { return state_.Change(); }
    void SetGraphicsState(const GraphicsParameters& state) { state_.Set(state); }
    const SharedParameters& GetSharedGraphicsState() const { return state_; }
    void SetSharedGraphicsState(const SharedParameters& state) { state_ = state; }
    // The matrix and the parameters in one record.
    CElement_Graphics_State GetFullGraphicsState() const { return CElement_Graphics_State(state_.Get(), matrix_); }

    // The element matrix: from the element's own space into page space.
    const Math::Matrix& GetMatrix() const { return matrix_; }
    Math::Matrix& GetMatrix() { return matrix_; }

private:
    Math::Matrix matrix_;
    SharedParameters state_;
};

class ShadingImage : public GraphicsObject {
public:
    ShadingImage(std::string name, const CElement_Graphics_State& state, std::shared_ptr<Shading> shading);
    ~ShadingImage() override;

    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::ShadingImage; }
    // The shading's BBox; all zero when it has none (a shading use then
    // fills the clip, which the builder does not measure), so that the box
    // bounds no drawing.
    Math::Rectangle GetLocalBBox() const override;

    const std::string& GetName() const { return name_; }
    const std::shared_ptr<Shading>& GetShading() const { return shading_; }
    void SetShading(std::shared_ptr<Shading> shading) { shading_ = std::move(shading); }

private:
    std::string name_;
    std::shared_ptr<Shading> shading_;
};

// Writes "q", the matrix and " cm" when the matrix is not the identity;
// answers whether it did, so that the caller closes with "Q".
bool WriteMatrixPrefix(OutputBuffer& out, const Math::Matrix& matrix);

} // namespace Core
