// Shadings (resource kind 3), one class per /ShadingType: 1 to 3 are
// dictionaries whose colour comes from a function over a domain, 4 to 7
// streams that carry a mesh in their bits. A shading holds its parameters;
// the renderer evaluates them.
//
// A shading is never written anew: it saves as the reference it was loaded
// from. One read from a direct object (a dictionary inside a Resources
// dictionary or a shading pattern) keeps a copy of that object and writes it
// back. Once its fields were changed in memory they are written over the
// object (the referenced one, or the copy).
#pragma once

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "base/Core_Exception.h"
#include "cos/PDFObjectWrapper.h"
#include "resources/Resource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core {

class Color;
class ColorSpace;
class Function;
class IPDFFile;
class PDFObjectDictionary;

// Writes `writeFields` over a copy of the indirect object at `reference`
// (a dictionary, or the entries of a stream, whose data stays as it is) and
// makes the copy that object's value: how a changed shading or pattern read
// through a reference is saved.
void RewriteIndirect(IPDFFile& file, const PDFObjectReference& reference,
    const std::function<void(PDFObjectDictionary&)>& writeFields);

class Shading : public Resource {
public:
    ~Shading() override;

    virtual int32_t GetShadingType() const = 0;
    // Types 2 to 7: bbox with both flags true (all zero when there is no
    // BBox). Type 1 maps its box through its matrix.
    virtual Math::Rectangle GetBBox() const;

    // Says that fields of the shading were changed in memory, so that saving
    // writes them instead of the object as it was read (over the object a
    // reference names, or over the copy of a direct one).
    void SetChanged() { changed_ = true; }

    // The ColorSpace entry; DeviceGray when there is none.
    std::shared_ptr<ColorSpace> colorSpace;
    std::shared_ptr<Color> background;
    Math::Rectangle bbox{0, 0, 0, 0};
    bool hasBBox = false;
    bool antiAlias = false;

protected:
    Shading() : Resource(ResourceKind::Shading) {}

    // The entries every shading has; the object is the shading's dictionary
    // or stream, already resolved.
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    std::unique_ptr<PDFObject> DoSave(Repository& repository) override;

    // The fields of a function-based shading written over a copy of its
    // dictionary (a changed direct shading).
    virtual void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const;

private:
    // The dictionary as read, when the shading was a direct object.
    std::optional<CPDF_Dictionary> direct_;
    bool changed_ = false;
};

class ShadingFunction : public Shading {
public:
    int32_t GetShadingType() const override { return 1; }
    Math::Rectangle GetBBox() const override;

    std::array<float, 4> domain{0, 1, 0, 1};
    Math::Matrix matrix;
    std::shared_ptr<Function> function;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override { function.reset(); }
    void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const override;
};

class ShadingAxial : public Shading {
public:
    int32_t GetShadingType() const override { return 2; }

    std::array<float, 4> coords{0, 0, 0, 0};
    std::array<float, 2> domain{0, 1};
    std::shared_ptr<Function> function;
    bool extendStart = false;
    bool extendEnd = false;
    // Maps (0, 0) onto the start point and (1, 0) onto the end point.
    Math::Matrix axisMatrix;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override { function.reset(); }
    void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const override;
};

class ShadingRadial : public Shading {
public:
    int32_t GetShadingType() const override { return 3; }

    std::array<float, 6> coords{0, 0, 0, 0, 0, 0};
    std::array<float, 2> domain{0, 1};
    std::shared_ptr<Function> function;
    bool extendStart = false;
    bool extendEnd = false;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override { function.reset(); }
    void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const override;
};

// ---------------------------------------------------------------- meshes

// A cursor over the decoded bytes of a mesh stream, reading bit fields most
// significant bit first across byte boundaries.
class ShadingBitReader {
public:
    ShadingBitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    // Takes 1 to 32 bits. False (value untouched) when the data ends first
    // or the count is outside 1 to 32.
    bool Read(int32_t bits, uint32_t& value);
    // Drops the unread bits of the current byte.
    void Align() { bitsLeft_ = 0; }
    // The next byte to be loaded: equals the length once every byte is in.
    size_t GetBytePosition() const { return position_; }

private:
    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
    uint32_t current_ = 0;
    int32_t bitsLeft_ = 0;
};

struct ShadingVertex {
    float x = 0;
    float y = 0;
    // The decoded colour components, or the parametric value t when the
    // shading has a function.
    std::vector<float> components;
};

// What the four mesh types share: the bit sizes, Decode, the optional
// function and the walk over the stream.
class ShadingMesh : public Shading {
public:
    int32_t bitsPerCoordinate = 0;
    int32_t bitsPerComponent = 0;
    int32_t bitsPerFlag = 0;
    float coordinateMax = 0;
    float componentMax = 0;
    std::vector<float> decode;
    int32_t componentCount = 0;
    std::shared_ptr<Function> function;

protected:
    void WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const override;
    // Reads the common, bit-size, Decode and Function entries, then walks
    // the stream once. A mesh whose parameters cannot drive the walk stays
    // empty; the file's diagnostics say why.
    void LoadMesh(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context);
    // Types 4, 6 and 7 start each unit with a flag; type 5 has none.
    virtual bool NeedsFlag() const { return true; }
    // Reads the next unit (triangle step, row or patch) and stores it
    // unless the data ends inside it.
    virtual void ReadUnit(ShadingBitReader& reader) = 0;
    // The fewest bits one unit takes, so that the number of units a stream
    // can hold is known before anything is allocated.
    virtual int64_t GetMinimumUnitBits() const = 0;
    // Makes room for that many units (at most the bound).
    virtual void Reserve(size_t units) = 0;
    // True once the mesh holds as much as it may.
    virtual bool IsFull() const = 0;
    // The reason the type's own parameters cannot drive a walk, or empty.
    virtual std::string CheckUnitParameters() const { return {}; }

    // One value of b bits mapped onto [dmin, dmax].
    static float DecodeValue(uint32_t raw, int32_t bits, float dmin, float dmax);
    bool ReadVertex(ShadingBitReader& reader, ShadingVertex& vertex) const;
    bool ReadPoint(ShadingBitReader& reader, float& x, float& y) const;
    bool ReadColor(ShadingBitReader& reader, std::vector<float>& color) const;

private:
    std::string CheckParameters() const;
    void Walk(const std::string& data, IPDFFile& file, int64_t number);
};

// Types 4 and 5: one triangle strip. Every three consecutive vertices are a
// triangle; separate pieces are joined by repeated vertices, which make
// triangles without area.
class ShadingGouraud : public ShadingMesh {
public:
    std::vector<ShadingVertex> vertices;

protected:
    void DoUnload() override {}
    void Reserve(size_t units) override;
    bool IsFull() const override;
    // The most vertices one unit adds to the strip.
    virtual size_t GetEntriesPerUnit() const { return 4; }
    // False, and the mesh full, when that many more vertices would pass
    // the bound on the strip.
    bool Fits(size_t added);
    // Appends the vertices unless the strip would pass its bound.
    bool Append(std::vector<ShadingVertex>&& more);
    void ClearMesh();

private:
    bool full_ = false;
};

class ShadingFreeGouraud : public ShadingGouraud {
public:
    int32_t GetShadingType() const override { return 4; }

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void ReadUnit(ShadingBitReader& reader) override;
    int64_t GetMinimumUnitBits() const override;

private:
    // The last triangle in the order of the free-form rules (va, vb, vc).
    std::array<ShadingVertex, 3> triangle_;
    bool hasTriangle_ = false;
};

class ShadingLatticeGouraud : public ShadingGouraud {
public:
    int32_t GetShadingType() const override { return 5; }

    int32_t verticesPerRow = 0;
    std::vector<ShadingVertex> previousRow;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    bool NeedsFlag() const override { return false; }
    void ReadUnit(ShadingBitReader& reader) override;
    int64_t GetMinimumUnitBits() const override;
    size_t GetEntriesPerUnit() const override;
    std::string CheckUnitParameters() const override;
};

// Types 6 and 7: 16-point patches in stream order.
class ShadingPatch : public ShadingMesh {
public:
    struct Patch {
        // Point 4i + j is the grid point p(i, j).
        std::array<float, 16> x{};
        std::array<float, 16> y{};
        // The corners p(0,0), p(0,3), p(3,3), p(3,0).
        std::array<std::vector<float>, 4> colors;
    };

    std::vector<std::shared_ptr<Patch>> patches;

protected:
    void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) override;
    void DoUnload() override;
    void ReadUnit(ShadingBitReader& reader) override;
    int64_t GetMinimumUnitBits() const override;
    void Reserve(size_t units) override;
    bool IsFull() const override;

    // Type 7 reads the four inner points, type 6 computes them.
    virtual bool ReadInterior(ShadingBitReader& reader, Patch& patch) const = 0;
    virtual int32_t GetStoredPointCount() const = 0;
};

class ShadingCoonsPatch : public ShadingPatch {
public:
    int32_t GetShadingType() const override { return 6; }
    // The inner points of a Coons patch from its twelve boundary points.
    static void ComputeInterior(ShadingPatch::Patch& patch);

protected:
    bool ReadInterior(ShadingBitReader& reader, Patch& patch) const override;
    int32_t GetStoredPointCount() const override { return 12; }
};

class ShadingTensorPatch : public ShadingPatch {
public:
    int32_t GetShadingType() const override { return 7; }

protected:
    bool ReadInterior(ShadingBitReader& reader, Patch& patch) const override;
    int32_t GetStoredPointCount() const override { return 16; }
};

} // namespace Core
