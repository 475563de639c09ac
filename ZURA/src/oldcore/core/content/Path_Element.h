// Paths: Core::CPath_Element (one object per path operator, coordinates as
// they stood in the stream), the path visitor, and Core::VectorImage, the
// element of a painted path. A path used as a clip is written by its clip
// object (content/Clip_Objects.h), never by the image.
#pragma once

#include "base/Point.h"
#include "content/GraphicsObject.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Core {

class BaseVectorVisitor;

// The coordinates of one path operator (at most six: a curve's), held in
// the element itself rather than in an allocation of their own; a page of
// many small paths holds hundreds of thousands of them.
class PathCoordinates {
public:
    using value_type = float;
    using const_iterator = const float*;
    using iterator = const float*;
    static constexpr std::size_t kCapacity = 6;

    PathCoordinates() = default;
    PathCoordinates(std::initializer_list<float> values) { Assign(values.begin(), values.size()); }
    // Past the sixth, values are not kept.
    PathCoordinates(const std::vector<float>& values) { Assign(values.data(), values.size()); }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const float* data() const { return values_.data(); }
    const float* begin() const { return values_.data(); }
    const float* end() const { return values_.data() + count_; }
    float operator[](std::size_t i) const { return values_[i]; }
    void push_back(float value)
    {
        if (count_ < kCapacity)
            values_[count_++] = value;
    }

    friend bool operator==(const PathCoordinates& a, const PathCoordinates& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const PathCoordinates& a, const std::vector<float>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void Assign(const float* values, std::size_t count)
    {
        count_ = static_cast<uint8_t>(std::min(count, kCapacity));
        std::copy(values, values + count_, values_.begin());
    }

    std::array<float, kCapacity> values_{};
    uint8_t count_ = 0;
};

class CPath_Element {
public:
    enum Kind : int32_t { Subpath = 1, Move = 2, Line = 3, Rect = 4, CCurve = 5, VCurve = 6, YCurve = 7, Closer = 8 };

    virtual ~CPath_Element() = default;
    virtual void Save(OutputBuffer& out) const = 0;
    [[nodiscard]] virtual CPath_Element* Clone() const = 0;
    virtual void Accept(BaseVectorVisitor& visitor) const = 0;
    // The same kind and exactly the same coordinates.
    virtual bool IsEqual(const CPath_Element& other) const;
    virtual void CollectPoints(std::vector<Math::Point>& points) const;

    Kind GetKind() const { return kind_; }
    const PathCoordinates& GetCoordinates() const { return coordinates_; }

protected:
    CPath_Element(Kind kind, const PathCoordinates& coordinates) : kind_(kind), coordinates_(coordinates) {}
    // The coordinates, then the operator and a line feed.
    void SaveOperator(OutputBuffer& out, const char* operatorText) const;

private:
    Kind kind_;
    PathCoordinates coordinates_;
};

class CPE_Subpath : public CPath_Element {
public:
    CPE_Subpath() : CPath_Element(Subpath, {}) {}
    CPE_Subpath(const CPE_Subpath& other);
    void Save(OutputBuffer& out) const override;
    [[nodiscard]] CPE_Subpath* Clone() const override { return new CPE_Subpath(*this); }
    void Accept(BaseVectorVisitor& visitor) const override;
    bool IsEqual(const CPath_Element& other) const override;
    void CollectPoints(std::vector<Math::Point>& points) const override;

    void Add(std::unique_ptr<CPath_Element> element)
    {
        // Room for a small path's segments at once (a triangle, a rectangle
        // drawn with lines) rather than growing by doublings.
        if (elements_.empty())
            elements_.reserve(4);
        elements_.push_back(std::move(element));
    }
    // Takes the element itself (not an equal one) out of the list; null
    // when it is not there.
    std::unique_ptr<CPath_Element> Remove(const CPath_Element* element);
    const std::vector<std::unique_ptr<CPath_Element>>& GetElements() const { return elements_; }

private:
    std::vector<std::unique_ptr<CPath_Element>> elements_;
};

#define ZURA_PATH_ELEMENT(Name, KindValue, Operator)                                                                   \
    class Name : public CPath_Element {                                                                                \
    public:                                                                                                            \
        explicit Name(const PathCoordinates& coordinates) : CPath_Element(KindValue, coordinates) {}                   \
        void Save(OutputBuffer& out) const override { SaveOperator(out, Operator); }                                   \
        [[nodiscard]] Name* Clone() const override { return new Name(*this); }                                         \
        void Accept(BaseVectorVisitor& visitor) const override;                                                        \
    };
ZURA_PATH_ELEMENT(CPE_Move, Move, " m\n")
ZURA_PATH_ELEMENT(CPE_Line, Line, " l\n")
ZURA_PATH_ELEMENT(CPE_C_Curve, CCurve, " c\n")
ZURA_PATH_ELEMENT(CPE_V_Curve, VCurve, " v\n")
ZURA_PATH_ELEMENT(CPE_Y_Curve, YCurve, " y\n")
#undef ZURA_PATH_ELEMENT

// x y width height; its points are two opposite corners.
class CPE_Rect : public CPath_Element {
public:
    explicit CPE_Rect(const PathCoordinates& coordinates) : CPath_Element(Rect, coordinates) {}
    void Save(OutputBuffer& out) const override { SaveOperator(out, " re\n"); }
    [[nodiscard]] CPE_Rect* Clone() const override { return new CPE_Rect(*this); }
    void Accept(BaseVectorVisitor& visitor) const override;
    void CollectPoints(std::vector<Math::Point>& points) const override;
};

class CPE_Closer : public CPath_Element {
public:
    CPE_Closer() : CPath_Element(Closer, {}) {}
    void Save(OutputBuffer& out) const override;
    [[nodiscard]] CPE_Closer* Clone() const override { return new CPE_Closer(*this); }
    void Accept(BaseVectorVisitor& visitor) const override;
};

class BaseVectorVisitor {
public:
    virtual void VisitCloser(const CPE_Closer& element) {}
    virtual void VisitYCurve(const CPE_Y_Curve& element) {}
    virtual void VisitVCurve(const CPE_V_Curve& element) {}
    virtual void VisitCCurve(const CPE_C_Curve& element) {}
    virtual void VisitRect(const CPE_Rect& element) {}
    virtual void VisitLine(const CPE_Line& element) {}
    virtual void VisitMove(const CPE_Move& element) {}
    // Each element of the subpath in order.
    virtual void VisitSubpath(const CPE_Subpath& element);
    virtual ~BaseVectorVisitor() = default;
};

// Collects the image of every visited element under the matrix; a
// rectangle becomes a closed four-point polygon, since it does not stay a
// rectangle under rotation or shear.
class TransformVectorVisitor : public BaseVectorVisitor {
public:
    explicit TransformVectorVisitor(const Math::Matrix& matrix) : matrix_(matrix) {}

    void VisitCloser(const CPE_Closer& element) override;
    void VisitYCurve(const CPE_Y_Curve& element) override;
    void VisitVCurve(const CPE_V_Curve& element) override;
    void VisitCCurve(const CPE_C_Curve& element) override;
    void VisitRect(const CPE_Rect& element) override;
    void VisitLine(const CPE_Line& element) override;
    void VisitMove(const CPE_Move& element) override;

    const CPE_Subpath& GetResult() const { return result_; }

private:
    PathCoordinates Map(const PathCoordinates& coordinates) const;

    Math::Matrix matrix_;
    CPE_Subpath result_;
};

class VectorImage : public GraphicsObject {
public:
    // 0 "n", 1 "S", 2 "s", 3 "f", 4 "f*", 5 "B", 6 "B*", 7 "b", 8 "b*".
    enum PaintOperator : int32_t {
        None = 0,
        Stroke,
        CloseStroke,
        Fill,
        FillEvenOdd,
        FillStroke,
        FillStrokeEvenOdd,
        CloseFillStroke,
        CloseFillStrokeEvenOdd,
    };

    explicit VectorImage(const CElement_Graphics_State& state) : GraphicsObject(state) {}
    // Drawn under the CTM, sharing the other parameters.
    VectorImage(const Math::Matrix& ctm, const SharedParameters& state) : GraphicsObject(ctm, state) {}

    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::VectorImage; }
    // The box of the path's points (curves by their control points), grown
    // by half the line width when the path is stroked.
    Math::Rectangle GetLocalBBox() const override;

    void AddPathElement(std::unique_ptr<CPath_Element> element);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void AppendRect(float x, float y, float width, float height);
    void AppendRectangle(const Math::Rectangle& rectangle);
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void CurveToV(float x2, float y2, float x3, float y3);
    void CurveToY(float x1, float y1, float x3, float y3);
    void ClosePath();
    // The ellipse inscribed in the rectangle: four curves from the middle of
    // its right side, counter-clockwise.
    void AppendEllipse(const Math::Rectangle& rectangle);

    std::shared_ptr<VectorImage> Clone() const;
    // Replaces the path by its image under the matrix.
    void Transform(const Math::Matrix& matrix);
    // The path without the graphics state: nothing when there is none.
    void SavePath(OutputBuffer& out) const;

    const CPE_Subpath* GetPath() const { return path_.get(); }
    // Replaces the whole path (null: no path).
    void SetPath(std::unique_ptr<CPE_Subpath> path) { path_ = std::move(path); }
    // Destroys the element of the path's list that is this very object;
    // false when the path does not hold it.
    bool RemovePathElement(const CPath_Element* element);
    bool clips = false;
    bool evenOdd = false;
    int32_t paintOperator = None;

private:
    std::unique_ptr<CPE_Subpath> path_;
};

} // namespace Core
