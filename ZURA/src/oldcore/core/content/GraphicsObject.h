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
        : m_matrix(state.matrix), m_state(static_cast<const GraphicsParameters&>(state))
    {
    }
    GraphicsObject(const Math::Matrix& matrix, const SharedParameters& state) : m_matrix(matrix), m_state(state) {}

    // The graphics-state operators; every drawable element calls it first.
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    // The local box mapped through the element matrix.
    Math::Rectangle GetBBox() const override;
    // The element's box in its own space.
    virtual Math::Rectangle GetLocalBBox() const = 0;
    // The unit square mapped through the element matrix.
    virtual Math::Tetragon GetUnitSquare() const;

    const GraphicsParameters& GetGraphicsState() const { return m_state.Get(); }
    // The parameters to change: this element's own from then on (the
    // elements that shared them keep theirs).
    GraphicsParameters& ChangeGraphicsState() { return m_state.Change(); }
    void SetGraphicsState(const GraphicsParameters& state) { m_state.Set(state); }
    const SharedParameters& GetSharedGraphicsState() const { return m_state; }
    void SetSharedGraphicsState(const SharedParameters& state) { m_state = state; }
    // The matrix and the parameters in one record.
    CElement_Graphics_State GetFullGraphicsState() const { return CElement_Graphics_State(m_state.Get(), m_matrix); }

    // The element matrix: from the element's own space into page space.
    const Math::Matrix& GetMatrix() const { return m_matrix; }
    Math::Matrix& GetMatrix() { return m_matrix; }

private:
    Math::Matrix m_matrix;
    SharedParameters m_state;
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

    const std::string& GetName() const { return m_name; }
    const std::shared_ptr<Shading>& GetShading() const { return m_shading; }
    void SetShading(std::shared_ptr<Shading> shading) { m_shading = std::move(shading); }

private:
    std::string m_name;
    std::shared_ptr<Shading> m_shading;
};

// Writes "q", the matrix and " cm" when the matrix is not the identity;
// answers whether it did, so that the caller closes with "Q".
bool WriteMatrixPrefix(OutputBuffer& out, const Math::Matrix& matrix);

} // namespace Core
